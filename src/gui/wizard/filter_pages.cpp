/*
 * Implements the four filter pages, each of which edits one part of a shared FilterSet. Show()
 * writes the set to the controls and Take() reads the typed fields back, while radio buttons and
 * check boxes change the set as soon as they are clicked. A control and its menu item make the
 * same change and then call Show(), so marks and enabled states follow from the set. Where a page
 * has typed fields, Take() has to run before that Show(), or the typed text would be overwritten.
 */
#include "gui/wizard/filter_pages.h"

#include "core/io/date_text.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include "gui/base/texts.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <ctime>
#include <functional>

namespace vaultine::gui {

namespace {

std::string Std(const QString& text) {
    return text.toStdString();
}

// A menu item that mirrors a radio button or check box.
void MenuItem(QMenu& menu, int string, bool checked, bool enabled, std::function<void()> act) {
    // Qt flips the mark of a checkable action by itself when it is triggered. The act callback
    // takes no argument and works from the set instead, and the menu is filled anew for its next
    // showing.
    QAction* a = menu.addAction(S(string));
    a->setCheckable(true);
    a->setChecked(checked);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, &menu, std::move(act));
}

// The range also limits what Show() can display: setValue() clamps, so with 1 to 100 a stored 150
// appears as 100, and 100 is what the next Take() reads.
QSpinBox* CountBox(QWidget* parent, int min, int max) {
    auto* box = new QSpinBox(parent);
    box->setRange(min, max);
    // Stepping up from the maximum continues at the minimum, and the other way round.
    box->setWrapping(true);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 24);
    return box;
}

// The validator accepts nothing but up to ten digits, enough for the largest 32-bit value,
// 4294967295. An empty field is valid too, so Take() can meet empty text.
QLineEdit* NumberField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), field));
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    return field;
}

// ---- "&Name" ----

class NamePage : public FilterPageWidget {
  public:
    // Of this page's values only the pattern waits for Take(); the radio buttons and boxes write
    // to the set in their click handlers.
    NamePage(FilterSet& working, QWidget* parent)
        : FilterPageWidget(FilterPage::Name, working, parent) {
        all_ = Control(new QRadioButton(S(text::kStrAllFiles), this), "nameAll");
        match_ = Control(new QRadioButton(S(text::kStrAllFilesMatchingRegex), this), "nameMatch");
        pattern_ = Control(new QLineEdit(this), "namePattern");
        // The limit holds for setText() as well: Show() cuts a longer stored pattern to 259
        // characters, and the next Take() stores the cut text.
        pattern_->setMaxLength(259);
        caseBox_ = Control(new QCheckBox(S(text::kStrCaseSensitiveBox), this), "nameCase");
        subBox_ = Control(new QCheckBox(S(text::kStrCheckSubFolder), this), "nameSubFolder");
        auto* label = new QLabel(S(text::kStrRegexLabel), this);
        label->setBuddy(pattern_);
        auto* group = new QButtonGroup(this);
        group->addButton(all_);
        group->addButton(match_);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(all_);
        layout->addWidget(match_);
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(label);
        row->addWidget(pattern_, 1);
        layout->addLayout(row);
        for (QCheckBox* box : {caseBox_, subBox_}) {
            auto* indented = new QHBoxLayout;
            indented->addSpacing(20);
            indented->addWidget(box);
            layout->addLayout(indented);
        }
        layout->addStretch();

        // These are connected to clicked, not toggled. clicked comes from the user or click(),
        // whereas toggled would also fire for each setChecked() in Show() and call the setters
        // again from within it.
        connect(all_, &QRadioButton::clicked, this, [this] { SetAll(1); });
        connect(match_, &QRadioButton::clicked, this, [this] { SetAll(0); });
        connect(caseBox_, &QCheckBox::clicked, this, [this](bool on) { SetCase(on); });
        connect(subBox_, &QCheckBox::clicked, this, [this](bool on) { SetSub(on); });
    }

    // The pattern and both boxes keep their values while "all files" is on; they are merely
    // disabled, so switching back brings them up unchanged.
    void Show() override {
        const FilterName& n = working_.name;
        all_->setChecked(n.fAll != 0);
        match_->setChecked(n.fAll == 0);
        pattern_->setText(QString::fromStdString(n.pszName));
        caseBox_->setChecked(n.fCase != 0);
        subBox_->setChecked(n.fSubFolder != 0);
        for (QWidget* w : {static_cast<QWidget*>(pattern_), static_cast<QWidget*>(caseBox_),
                           static_cast<QWidget*>(subBox_)})
            w->setEnabled(n.fAll == 0);
    }
    void Take() override { working_.name.pszName = Std(pattern_->text()); }
    void FillMenu(QMenu& menu) override {
        const FilterName& n = working_.name;
        MenuItem(menu, text::kStrMenuAllFiles, n.fAll != 0, true, [this] { SetAll(1); });
        MenuItem(menu, text::kStrMenuRegex, n.fAll == 0, true, [this] { SetAll(0); });
        // The new value is fixed when the menu is filled: with fCase at 0 the item carries on =
        // true and sets 1. It is disabled under the same condition as the check box.
        MenuItem(menu, text::kStrMenuCaseSensitive, n.fCase != 0, n.fAll == 0,
                 [this, on = n.fCase == 0] { SetCase(on); });
        MenuItem(menu, text::kStrMenuIncludeSubfolder, n.fSubFolder != 0, n.fAll == 0,
                 [this, on = n.fSubFolder == 0] { SetSub(on); });
    }

  private:
    void SetAll(std::uint32_t all) {
        Change([&] { working_.name.fAll = all; });
    }
    void SetCase(bool on) {
        Change([&] { working_.name.fCase = on ? 1 : 0; });
    }
    void SetSub(bool on) {
        Change([&] { working_.name.fSubFolder = on ? 1 : 0; });
    }
    // Every change on this page goes through here. Show() rewrites the pattern field from the set,
    // so the steps have to keep this order.
    void Change(const std::function<void()>& change) {
        Take(); // what was typed stays
        change();
        Show();
    }

    QRadioButton* all_;
    QRadioButton* match_;
    QLineEdit* pattern_;
    QCheckBox* caseBox_;
    QCheckBox* subBox_;
};

// ---- "&Date" ----

QString DateText(const SystemTime& t) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: 15 March 2024 becomes tm_year 124, tm_mon
    // 2 and tm_mday 15. The weekday and day of the year stay 0, as they are not worked out here.
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = 12;
    return QString::fromStdString(GetShortDateText(local));
}

class DatePage : public FilterPageWidget {
  public:
    // fAll and nType together select one of four radio buttons, while the two dates and two counts
    // are kept side by side, so each test remembers its own values when another is chosen.
    DatePage(FilterSet& working, QWidget* parent)
        : FilterPageWidget(FilterPage::Date, working, parent) {
        all_ = Control(new QRadioButton(S(text::kStrAllFiles), this), "dateAll");
        between_ = Control(new QRadioButton(S(text::kStrBetween), this), "dateBetween");
        from_ = Control(new QLineEdit(this), "dateFrom");
        to_ = Control(new QLineEdit(this), "dateTo");
        months_ = Control(new QRadioButton(S(text::kStrDuringPreviousColon), this), "dateMonths");
        monthCount_ = Control(CountBox(this, 1, 100), "dateMonthCount");
        days_ = Control(new QRadioButton(S(text::kStrDuringPrevious), this), "dateDays");
        dayCount_ = Control(CountBox(this, 1, 1000), "dateDayCount");
        auto* group = new QButtonGroup(this);
        // One exclusive group for all four, so checking one unchecks the others.
        for (QRadioButton* b : {all_, between_, months_, days_})
            group->addButton(b);

        auto* grid = new QGridLayout(this);
        grid->addWidget(all_, 0, 0, 1, 5);
        grid->addWidget(between_, 1, 0);
        grid->addWidget(from_, 1, 1);
        grid->addWidget(new QLabel(S(text::kStrAnd), this), 1, 2);
        grid->addWidget(to_, 1, 3);
        grid->addWidget(months_, 2, 0);
        grid->addWidget(monthCount_, 2, 1);
        grid->addWidget(new QLabel(S(text::kStrMonths), this), 2, 2, 1, 2);
        grid->addWidget(days_, 3, 0);
        grid->addWidget(dayCount_, 3, 1);
        grid->addWidget(new QLabel(S(text::kStrDays), this), 3, 2, 1, 2);
        // The empty fifth column and row take the spare room and keep the fields together at the
        // top left.
        grid->setColumnStretch(4, 1);
        grid->setRowStretch(4, 1);

        connect(all_, &QRadioButton::clicked, this, [this] { Set(1, 0); });
        connect(between_, &QRadioButton::clicked, this, [this] { Set(0, kDateBetween); });
        connect(months_, &QRadioButton::clicked, this, [this] { Set(0, kDateMonths); });
        connect(days_, &QRadioButton::clicked, this, [this] { Set(0, kDateDays); });
    }

    void Show() override {
        const FilterDate& d = working_.date;
        // In an exclusive group Qt ignores setChecked(false) on the button that is checked; the
        // mark moves when another gets setChecked(true). Going from all files to months, the first
        // call does nothing and the third clears all_.
        all_->setChecked(d.fAll != 0);
        between_->setChecked(!d.fAll && d.nType == kDateBetween);
        months_->setChecked(!d.fAll && d.nType == kDateMonths);
        days_->setChecked(!d.fAll && d.nType == kDateDays);
        from_->setText(DateText(d.stFrom));
        to_->setText(DateText(d.stTo));
        monthCount_->setValue(static_cast<int>(d.nMonth));
        dayCount_->setValue(static_cast<int>(d.nDay));
        // Read back from the radio buttons, so this has to follow the four setChecked() calls
        // above. Only the fields of the chosen test can be edited.
        from_->setEnabled(between_->isChecked());
        to_->setEnabled(between_->isChecked());
        monthCount_->setEnabled(months_->isChecked());
        dayCount_->setEnabled(days_->isChecked());
    }
    // Reads all four fields, disabled ones included, since they still show their stored values.
    // Each parser gets the typed text along with the value held so far, and its result replaces
    // that value.
    void Take() override {
        FilterDate& d = working_.date;
        d.stFrom = TakeFilterDate(Std(from_->text()), d.stFrom);
        d.stTo = TakeFilterDate(Std(to_->text()), d.stTo);
        // cleanText() is the text now in the box, without surrounding blanks; it can be empty in
        // the middle of an edit.
        d.nMonth = TakeFilterCount(Std(monthCount_->cleanText()), d.nMonth);
        d.nDay = TakeFilterCount(Std(dayCount_->cleanText()), d.nDay);
    }
    void FillMenu(QMenu& menu) override {
        const FilterDate& d = working_.date;
        MenuItem(menu, text::kStrMenuAllFiles, d.fAll != 0, true, [this] { Set(1, 0); });
        MenuItem(menu, text::kStrMenuDateBetween, !d.fAll && d.nType == kDateBetween, true,
                 [this] { Set(0, kDateBetween); });
        MenuItem(menu, text::kStrMenuDateMonths, !d.fAll && d.nType == kDateMonths, true,
                 [this] { Set(0, kDateMonths); });
        MenuItem(menu, text::kStrMenuDateDays, !d.fAll && d.nType == kDateDays, true,
                 [this] { Set(0, kDateDays); });
    }

  private:
    // fAll, and the type when a test is chosen.
    void Set(std::uint32_t all, std::uint32_t type) {
        // Without this, Show() below would put the old dates and counts back over what was just
        // typed.
        Take();
        working_.date.fAll = all;
        // A type of 0 leaves nType alone. Set(1, 0) after a months filter sets fAll to 1 but keeps
        // kDateMonths stored; the marks ignore it because they test fAll first.
        if (type)
            working_.date.nType = type;
        Show();
    }

    QRadioButton* all_;
    QRadioButton* between_;
    QLineEdit* from_;
    QLineEdit* to_;
    QRadioButton* months_;
    QSpinBox* monthCount_;
    QRadioButton* days_;
    QSpinBox* dayCount_;
};

// ---- "S&ize" ----

class SizePage : public FilterPageWidget {
  public:
    // Built like the date page: one flag, one type and separate values for each test, with labels
    // giving the unit as kilobytes.
    SizePage(FilterSet& working, QWidget* parent)
        : FilterPageWidget(FilterPage::Size, working, parent) {
        all_ = Control(new QRadioButton(S(text::kStrAllFiles), this), "sizeAll");
        between_ = Control(new QRadioButton(S(text::kStrBetween), this), "sizeBetween");
        min_ = Control(NumberField(this), "sizeMin");
        max_ = Control(NumberField(this), "sizeMax");
        atLeast_ = Control(new QRadioButton(S(text::kStrOfAtLeast), this), "sizeAtLeast");
        // This box starts at 0 while the one for "at most" starts at 1, so a stored dwAtMost of 0
        // is displayed as 1.
        atLeastCount_ = Control(CountBox(this, 0, 10000), "sizeAtLeastCount");
        atMost_ = Control(new QRadioButton(S(text::kStrOfAtMost), this), "sizeAtMost");
        atMostCount_ = Control(CountBox(this, 1, 10000), "sizeAtMostCount");
        auto* group = new QButtonGroup(this);
        for (QRadioButton* b : {all_, between_, atLeast_, atMost_})
            group->addButton(b);

        auto* grid = new QGridLayout(this);
        grid->addWidget(all_, 0, 0, 1, 5);
        grid->addWidget(between_, 1, 0);
        grid->addWidget(min_, 1, 1);
        grid->addWidget(new QLabel(S(text::kStrKbAnd), this), 1, 2);
        grid->addWidget(max_, 1, 3);
        grid->addWidget(new QLabel(S(text::kStrKb), this), 1, 4);
        grid->addWidget(atLeast_, 2, 0);
        grid->addWidget(atLeastCount_, 2, 1);
        grid->addWidget(new QLabel(S(text::kStrKilobytes), this), 2, 2, 1, 3);
        grid->addWidget(atMost_, 3, 0);
        grid->addWidget(atMostCount_, 3, 1);
        grid->addWidget(new QLabel(S(text::kStrKilobytes), this), 3, 2, 1, 3);
        // The stretch goes to column 5 because the second "KB" label occupies column 4.
        grid->setColumnStretch(5, 1);
        grid->setRowStretch(4, 1);

        connect(all_, &QRadioButton::clicked, this, [this] { Set(1, 0); });
        connect(between_, &QRadioButton::clicked, this, [this] { Set(0, kSizeBetween); });
        connect(atLeast_, &QRadioButton::clicked, this, [this] { Set(0, kSizeAtLeast); });
        connect(atMost_, &QRadioButton::clicked, this, [this] { Set(0, kSizeAtMost); });
    }

    void Show() override {
        const FilterSize& s = working_.size;
        all_->setChecked(s.fAll != 0);
        between_->setChecked(!s.fAll && s.nType == kSizeBetween);
        atLeast_->setChecked(!s.fAll && s.nType == kSizeAtLeast);
        atMost_->setChecked(!s.fAll && s.nType == kSizeAtMost);
        // These two are plain text fields, so any stored number is shown in full; the two counts
        // below are clamped to the range of their boxes.
        min_->setText(QString::number(s.dwMin));
        max_->setText(QString::number(s.dwMax));
        atLeastCount_->setValue(static_cast<int>(s.dwAtLeast));
        atMostCount_->setValue(static_cast<int>(s.dwAtMost));
        min_->setEnabled(between_->isChecked());
        max_->setEnabled(between_->isChecked());
        atLeastCount_->setEnabled(atLeast_->isChecked());
        atMostCount_->setEnabled(atMost_->isChecked());
    }
    // The minimum and maximum are taken separately and not compared with each other here, so
    // either may be the larger one.
    void Take() override {
        FilterSize& s = working_.size;
        s.dwMin = TakeFilterCount(Std(min_->text()), s.dwMin);
        s.dwMax = TakeFilterCount(Std(max_->text()), s.dwMax);
        s.dwAtLeast = TakeFilterCount(Std(atLeastCount_->cleanText()), s.dwAtLeast);
        s.dwAtMost = TakeFilterCount(Std(atMostCount_->cleanText()), s.dwAtMost);
    }
    void FillMenu(QMenu& menu) override {
        const FilterSize& s = working_.size;
        MenuItem(menu, text::kStrMenuAllFiles, s.fAll != 0, true, [this] { Set(1, 0); });
        MenuItem(menu, text::kStrMenuSizeBetween, !s.fAll && s.nType == kSizeBetween, true,
                 [this] { Set(0, kSizeBetween); });
        MenuItem(menu, text::kStrMenuSizeAtLeast, !s.fAll && s.nType == kSizeAtLeast, true,
                 [this] { Set(0, kSizeAtLeast); });
        MenuItem(menu, text::kStrMenuSizeAtMost, !s.fAll && s.nType == kSizeAtMost, true,
                 [this] { Set(0, kSizeAtMost); });
    }

  private:
    // Takes the fields, changes the choice, then shows the page; a type of 0 keeps the stored
    // nType, as when "all files" is chosen.
    void Set(std::uint32_t all, std::uint32_t type) {
        Take();
        working_.size.fAll = all;
        if (type)
            working_.size.nType = type;
        Show();
    }

    QRadioButton* all_;
    QRadioButton* between_;
    QLineEdit* min_;
    QLineEdit* max_;
    QRadioButton* atLeast_;
    QSpinBox* atLeastCount_;
    QRadioButton* atMost_;
    QSpinBox* atMostCount_;
};

// ---- "&Attributes" ----

struct AttributeBox {
    // The text id serves both the check box and its menu item.
    int string;
    // The single bit of dwAttrib that the box stands for, numbered like the Windows file
    // attributes.
    std::uint32_t bit;
    const char* name;
};
// The order decides both the place in the grid and the index in bits_, so Show() can pair bits_[i]
// with kAttributeBoxes[i].
constexpr AttributeBox kAttributeBoxes[] = {
    {text::kStrAttrHidden, 0x2, "attribHidden"},     {text::kStrAttrSystem, 0x4, "attribSystem"},
    {text::kStrAttrReadOnly, 0x1, "attribReadOnly"}, {text::kStrAttrArchive, 0x20, "attribArchive"},
    {text::kStrAttrNormal, 0x80, "attribNormal"},
};

class AttribPage : public FilterPageWidget {
  public:
    AttribPage(FilterSet& working, QWidget* parent)
        : FilterPageWidget(FilterPage::Attrib, working, parent) {
        all_ = Control(new QRadioButton(S(text::kStrAllFiles), this), "attribAll");
        mask_ = Control(new QRadioButton(S(text::kStrAllFilesMatchingMask), this), "attribMask");
        auto* group = new QButtonGroup(this);
        group->addButton(all_);
        group->addButton(mask_);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(all_);
        layout->addWidget(mask_);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(20, 0, 0, 0);
        int i = 0;
        for (const AttributeBox& a : kAttributeBoxes) {
            QCheckBox* box = Control(new QCheckBox(S(a.string), this), a.name);
            // Appended in table order, one box for each entry, which Show() relies on.
            bits_.push_back(box);
            // Fills columns of three from the top: entries 0 to 2 go to column 0, entries 3 and 4
            // to rows 0 and 1 of column 1.
            grid->addWidget(box, i % 3, i / 3);
            connect(box, &QCheckBox::clicked, this, [this, bit = a.bit] { Toggle(bit); });
            ++i;
        }
        exact_ = Control(new QCheckBox(S(text::kStrExactMatch), this), "attribExact");
        // This is the cell the five boxes leave free. A sixth table entry would have i = 5, which
        // is also row 2, column 1, and would overlap this box.
        grid->addWidget(exact_, 2, 1);
        grid->setColumnStretch(2, 1);
        layout->addLayout(grid);
        layout->addStretch();

        connect(all_, &QRadioButton::clicked, this, [this] { SetAll(1); });
        connect(mask_, &QRadioButton::clicked, this, [this] { SetAll(0); });
        // Flips the stored flag instead of reading the box. Both agree, because Show() last set
        // the box from the same flag. There is no typed text here, so nothing has to be taken
        // first.
        connect(exact_, &QCheckBox::clicked, this, [this] {
            working_.attrib.fExact = working_.attrib.fExact ? 0 : 1;
            Show();
        });
    }

    void Show() override {
        const FilterAttrib& a = working_.attrib;
        all_->setChecked(a.fAll != 0);
        mask_->setChecked(a.fAll == 0);
        for (std::size_t i = 0; i < bits_.size(); ++i) {
            // Bits of dwAttrib without a box in the table are not shown.
            bits_[i]->setChecked((a.dwAttrib & kAttributeBoxes[i].bit) != 0);
            bits_[i]->setEnabled(a.fAll == 0);
        }
        exact_->setChecked(a.fExact != 0);
        exact_->setEnabled(a.fAll == 0);
    }
    void Take() override {} // every value is taken when clicked
    void FillMenu(QMenu& menu) override {
        const FilterAttrib& a = working_.attrib;
        MenuItem(menu, text::kStrMenuAllFiles, a.fAll != 0, true, [this] { SetAll(1); });
        MenuItem(menu, text::kStrMenuAttribute, a.fAll == 0, true, [this] { SetAll(0); });
        // The same table drives the menu, so a new entry appears in both places. The bit is
        // captured by value, as the loop variable is gone when the item is triggered.
        for (const AttributeBox& box : kAttributeBoxes)
            MenuItem(menu, box.string, (a.dwAttrib & box.bit) != 0, a.fAll == 0,
                     [this, bit = box.bit] { Toggle(bit); });
        MenuItem(menu, text::kStrExactMatch, a.fExact != 0, a.fAll == 0, [this] {
            working_.attrib.fExact = working_.attrib.fExact ? 0 : 1;
            Show();
        });
    }

  private:
    void SetAll(std::uint32_t all) {
        working_.attrib.fAll = all;
        Show();
    }
    void Toggle(std::uint32_t bit) {
        // XOR turns over just this bit and keeps the rest, including bits without a box: 0x3 with
        // bit 0x2 gives 0x1, and once more gives 0x3. That way the box and the menu item need no
        // on or off argument.
        working_.attrib.dwAttrib ^= bit;
        Show();
    }

    QRadioButton* all_;
    QRadioButton* mask_;
    // Parallel to kAttributeBoxes; the widgets themselves belong to their Qt parent.
    std::vector<QCheckBox*> bits_;
    QCheckBox* exact_;
};

} // namespace

// The page changes the caller's set, which therefore has to outlive it.
FilterPageWidget::FilterPageWidget(FilterPage page, FilterSet& working, QWidget* parent)
    : QWidget(parent), working_(working), page_(page) {}

// Worked out on each call because Show() enables and disables controls. On the name page with "all
// files" chosen, the pattern and its two boxes drop out, so Tab passes over them.
std::vector<QWidget*> FilterPageWidget::FocusChain() const {
    std::vector<QWidget*> enabled;
    for (QWidget* w : chain_)
        if (w->isEnabled())
            enabled.push_back(w);
    return enabled;
}

// Null when no control is enabled; the same holds for lastControl(), and callers have to allow for
// it.
QWidget* FilterPageWidget::firstControl() const {
    std::vector<QWidget*> c = FocusChain();
    return c.empty() ? nullptr : c.front();
}

QWidget* FilterPageWidget::lastControl() const {
    std::vector<QWidget*> c = FocusChain();
    return c.empty() ? nullptr : c.back();
}

// Nothing is taken first, so text typed on this page is discarded. The current UTC time is passed
// along for the reset, and page_ tells which page is meant.
void FilterPageWidget::Defaults() {
    ResetFilterPage(working_, page_, UtcSystemTimeNow());
    Show();
}

// Copies from `current` into the working set for this page, then shows it; as with Defaults(),
// text not yet taken is lost.
void FilterPageWidget::TakeCurrent(const FilterSet& current) {
    CopyFilterPage(working_, current, page_);
    Show();
}

void FilterPageWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The position is in screen coordinates, as QMenu::exec() expects. The receiver builds the
    // menu, because it adds items beyond those of the page.
    emit menuRequested(event->globalPos());
}

// The parent owns the new page. The value has to be one of the four cases, since w stays null for
// any other and is used right after the switch.
FilterPageWidget* MakeFilterPage(FilterPage page, FilterSet& working, QWidget* parent) {
    FilterPageWidget* w = nullptr;
    switch (page) {
    case FilterPage::Name:
        w = new NamePage(working, parent);
        break;
    case FilterPage::Date:
        w = new DatePage(working, parent);
        break;
    case FilterPage::Size:
        w = new SizePage(working, parent);
        break;
    case FilterPage::Attrib:
        w = new AttribPage(working, parent);
        break;
    }
    // Fills the controls from the set once the object is complete. In the base constructor the
    // call could not reach the derived class's Show(), whose controls would not exist yet either.
    w->Show();
    return w;
}

} // namespace vaultine::gui
