/*
 * Builds the tabbed filter pages with their column of buttons and turns clicks, menu items and
 * keys into changes of App().workingFilter. Text typed on a page reaches that set only through the
 * page's Take(), so a tab change, Apply, Save and Save As call it before the set is used, and
 * Show() brings the set back to the fields. Relisting the folder and the busy state are requested
 * by signal, and SetBusy() then locks Apply, Load and Save As.
 */
#include "gui/wizard/filter_controls.h"

#include "core/config/app_state.h"
#include "core/config/settings_store.h"
#include "core/select/filter_file.h"
#include "core/text/string_ids.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/wizard/filter_pages.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vaultine::gui {

namespace {

// The filter pairs of a file dialog ("name\0pattern\0..."), as Qt's name filters. Patterns
// match both cases of their letters, and "*.*" means every file, as the program has always
// treated them.
QStringList NameFilters(int string) {
    // Skipping empty parts drops the closing separators; the loop bound ignores a name left
    // without a pattern.
    QStringList parts = S(string).split(QChar(0), Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // The name's own bracketed pattern is cut because one is appended below: "Filters (*.flt)"
        // with "*.flt" becomes "Filters (*.flt *.FLT)".
        const qsizetype open = name.lastIndexOf(QLatin1String(" ("));
        if (open > 0)
            name.truncate(open);
        QString pattern = parts[i + 1];
        pattern = pattern == QLatin1String("*.*")
                      ? QStringLiteral("*")
                      : pattern.toLower() + QLatin1Char(' ') + pattern.toUpper();
        filters << QStringLiteral("%1 (%2)").arg(name, pattern);
    }
    return filters;
}

void Focus(QWidget* w) {
    if (w)
        w->setFocus(Qt::TabFocusReason);
}

// A widget counts as within itself; a null widget gives false.
bool Within(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// The menu is the connection's context, so act is disconnected when the menu goes. What act
// captures by pointer has to live that long.
QAction* Item(QMenu& menu, const QString& text, bool enabled, std::function<void()> act) {
    QAction* a = menu.addAction(text);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, &menu, std::move(act));
    return a;
}

QAction* Check(QMenu& menu, const QString& text, bool checked, std::function<void()> act) {
    QAction* a = Item(menu, text, true, std::move(act));
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

} // namespace

FilterControls::FilterControls(GuiHost& host, QObject* keys, QWidget* parent)
    : QGroupBox(S(text::kStrFilterGroup), parent), host_(host) {
    setObjectName("filterGroup");
    // The folders and their contents take the room the filters leave.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("filterTabs");
    // Page index, tab index and FilterPage value are one number, so these arrays and kTabItems in
    // FillMenu() have to keep the same order.
    static constexpr int kTabTitles[4] = {text::kStrTabFilterName, text::kStrTabFilterDate,
                                          text::kStrTabFilterSize, text::kStrTabFilterAttrib};
    static constexpr int kTips[4] = {text::kStrTipFilterName, text::kStrTipFilterDate,
                                     text::kStrTipFilterSize, text::kStrTipFilterAttrib};
    for (int i = 0; i < 4; ++i) {
        FilterPageWidget* page =
            MakeFilterPage(static_cast<FilterPage>(i), App().workingFilter, tabs_);
        pages_[static_cast<std::size_t>(i)] = page;
        tabs_->addTab(page, S(kTabTitles[i]));
        tabs_->setTabToolTip(i, S(kTips[i]));
        for (QWidget* control : page->controls())
            control->installEventFilter(keys);
        // The temporary menu lives until exec() returns. It is built anew for each request, so its
        // marks show the current values.
        connect(page, &FilterPageWidget::menuRequested, this,
                [this, page](const QPoint& at) { MakePageMenu(page)->exec(at); });
    }
    tabs_->tabBar()->installEventFilter(keys);
    // Connected after the loop because the first addTab() already emits currentChanged, and
    // OnTabChange() is not to run while pages are being added.
    connect(tabs_, &QTabWidget::currentChanged, this, &FilterControls::OnTabChange);

    filter_ = new QCheckBox(S(text::kStrFilterAmp), this);
    filter_->setObjectName("filter");
    defaults_ = new QPushButton(S(text::kStrDefaultsU), this);
    defaults_->setObjectName("defaults");
    save_ = new QPushButton(S(text::kStrSaveAmp), this);
    save_->setObjectName("save");
    apply_ = new QPushButton(S(text::kStrApplyP), this);
    apply_->setObjectName("apply");
    load_ = new QPushButton(S(text::kStrLoadAmp), this);
    load_->setObjectName("load");
    saveAs_ = new QPushButton(S(text::kStrSaveAsV), this);
    saveAs_->setObjectName("saveAs");
    recursive_ = new QCheckBox(S(text::kStrRecursiveAmp), this);
    recursive_->setObjectName("recursive");

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    // column() returns the members as they are, so all seven have to be created by now.
    for (QWidget* w : column()) {
        buttons->addWidget(w);
        w->installEventFilter(keys);
    }
    buttons->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(tabs_, 1);
    row->addLayout(buttons);

    // The list always shows what an add would take: switching the filter lists the folder again.
    connect(filter_, &QCheckBox::toggled, this, [this] {
        // Refresh() comes before the busy test, so Apply follows the box even while busy; only the
        // relisting is skipped then.
        Refresh();
        if (busy_)
            return;
        currentPage()->Take();
        emit relist();
    });
    connect(defaults_, &QPushButton::clicked, this, [this] { currentPage()->Defaults(); });
    connect(save_, &QPushButton::clicked, this, [this] {
        FilterPageWidget* page = currentPage();
        page->Take();
        StoreFilterPage(host_, App().workingFilter, page->page());
    });
    connect(apply_, &QPushButton::clicked, this, &FilterControls::Apply);
    connect(load_, &QPushButton::clicked, this, &FilterControls::ChooseLoad);
    connect(saveAs_, &QPushButton::clicked, this, &FilterControls::ChooseSaveAs);
    Refresh();
}

std::vector<QWidget*> FilterControls::column() const {
    return {filter_, defaults_, save_, apply_, load_, saveAs_, recursive_};
}

FilterPageWidget* FilterControls::currentPage() const {
    // currentIndex() is -1 without a current tab; that counts as page 0.
    return pages_[static_cast<std::size_t>(std::max(tabs_->currentIndex(), 0))];
}

// QTabWidget reports a change after making it, so currentPage() is already the new page and
// shownPage_ is needed to find the one left. Going from tab 0 to 2 takes page 0, sets shownPage_
// to 2 and shows page 2. Thus only the current page can hold text not yet taken.
void FilterControls::OnTabChange(int index) {
    if (index < 0)
        return;
    pages_[static_cast<std::size_t>(shownPage_)]->Take();
    shownPage_ = index;
    pages_[static_cast<std::size_t>(index)]->Show();
}

void FilterControls::SetBusy(bool busy) {
    busy_ = busy;
    Refresh();
}

// Has to run after any change of the filter box, the busy flag or the login, from which these
// states derive. Save depends on the login alone.
void FilterControls::Refresh() {
    apply_->setEnabled(filter_->isChecked() && !busy_);
    save_->setEnabled(App().loggedIn);
    load_->setEnabled(!busy_);
    saveAs_->setEnabled(!busy_);
}

// The menu calls this directly, so it repeats the conditions that enable the button. Receivers
// connected directly to relist run before ApplyAddFilter() starts.
void FilterControls::Apply() {
    if (busy_ || !filter_->isChecked())
        return;
    currentPage()->Take();
    emit relist();
    ApplyAddFilter(App());
}

// busyWanted(false) follows on failure too. After a success all four pages are shown again,
// replacing text typed but not taken; after a failure the fields stay as they are.
bool FilterControls::LoadFile(const QString& path) {
    emit busyWanted(true);
    const bool loaded = LoadFilterFromFile(host_, path.toStdString(), App().workingFilter);
    if (loaded)
        for (FilterPageWidget* page : pages_)
            page->Show();
    emit busyWanted(false);
    return loaded;
}

bool FilterControls::SaveFileAs(const QString& path) {
    // The current page is enough, since OnTabChange() took the others when they were left.
    currentPage()->Take();
    emit busyWanted(true);
    const bool saved = SaveFilterToFile(host_, path.toStdString(), App().workingFilter);
    emit busyWanted(false);
    return saved;
}

void FilterControls::ChooseLoad() {
    if (busy_)
        return;
    QFileDialog dialog(window(), S(text::kStrTitleLoadFilter), folder_);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(text::kStrFilterFlt));
    dialog.setDefaultSuffix(QStringLiteral("flt"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LoadFile(dialog.selectedFiles().first());
}

void FilterControls::ChooseSaveAs() {
    if (busy_)
        return;
    QFileDialog dialog(window(), S(text::kStrTitleSaveFilter), folder_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(NameFilters(text::kStrFilterFlt));
    dialog.setDefaultSuffix(QStringLiteral("flt"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveFileAs(dialog.selectedFiles().first());
}

void FilterControls::Login() {
    AppState& app = App();
    // Without askLogin no login is tried: calling an empty std::function would throw.
    if (!app.loggedIn && askLogin && LoginLater(host_, app, askLogin))
        TakeStoredFilter(app);
    // With a login, new or earlier, only the current page is replaced, and what was typed there is
    // dropped.
    if (app.loggedIn)
        currentPage()->TakeCurrent(app.currentFilter);
    Refresh();
}

// Marks and enabled states are read while the menu is filled, so it has to be filled again for
// each showing. Defaults and Save click the real buttons and so run the same handlers.
void FilterControls::FillMenu(QMenu& menu) {
    static constexpr int kTabItems[4] = {text::kStrMenuFilterByName, text::kStrMenuFilterByDate,
                                         text::kStrMenuFilterBySize, text::kStrMenuFilterByAttrib};
    for (int i = 0; i < 4; ++i)
        Check(menu, S(kTabItems[i]), tabs_->currentIndex() == i,
              [this, i] { tabs_->setCurrentIndex(i); });
    menu.addSeparator();
    Check(menu, S(text::kStrMenuEnableFiltering), filter_->isChecked(),
          [this] { filter_->toggle(); });
    Item(menu, S(text::kStrDefaultsU), true, [this] { defaults_->click(); });
    Item(menu, S(text::kStrSaveAmp), App().loggedIn, [this] { save_->click(); });
    Item(menu, S(text::kStrApplyP), filter_->isChecked() && !busy_, [this] { Apply(); });
    Item(menu, S(text::kStrMenuLoadFilter), !busy_, [this] { ChooseLoad(); });
    Item(menu, S(text::kStrMenuSaveFilterAs), !busy_, [this] { ChooseSaveAs(); });
    Check(menu, S(text::kStrMenuRecurseSubfolder), recursive_->isChecked(),
          [this] { recursive_->toggle(); });
}

// The caller owns the menu, though it is also a child of this group: it has to be released before
// the group is destroyed, or it would be deleted twice.
std::unique_ptr<QMenu> FilterControls::MakePageMenu(FilterPageWidget* page) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("filterPageMenu");
    page->FillMenu(*menu);
    menu->addSeparator();
    AddAboutAndHelpItems(*menu, window(), page->helpContext());
    return menu;
}

// Gives true for a known letter even when its button is disabled and nothing happens.
bool FilterControls::AltCommand(int key) {
    // Where the platform gives underlined letters no shortcuts of their own, the dialog does.
    auto press = [](QAbstractButton* b) {
        if (!b->isEnabled())
            return;
        b->setFocus(Qt::ShortcutFocusReason);
        // animateClick() shows the press and emits clicked a moment later, after AltCommand() has
        // returned.
        b->animateClick();
    };
    switch (key) {
    case Qt::Key_N:
    case Qt::Key_D:
    case Qt::Key_I:
    case Qt::Key_A: {
        const int tab = key == Qt::Key_N ? 0 : key == Qt::Key_D ? 1 : key == Qt::Key_I ? 2 : 3;
        tabs_->setCurrentIndex(tab);
        tabs_->tabBar()->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    case Qt::Key_F:
        press(filter_);
        return true;
    case Qt::Key_L:
        press(load_);
        return true;
    case Qt::Key_P:
        press(apply_);
        return true;
    case Qt::Key_R:
        press(recursive_);
        return true;
    case Qt::Key_S:
        press(save_);
        return true;
    case Qt::Key_U:
        press(defaults_);
        return true;
    case Qt::Key_V:
        press(saveAs_);
        return true;
    default:
        return false;
    }
}

// Returns true when the key was used. Keys from widgets outside the tab strip and the current
// page, such as the button column, give false.
bool FilterControls::HandleKey(QWidget* watched, int k, Qt::KeyboardModifiers mods, QWidget* before,
                               QWidget* after) {
    const bool plain = mods == Qt::NoModifier;
    const bool backTab = k == Qt::Key_Backtab || (k == Qt::Key_Tab && mods == Qt::ShiftModifier);
    FilterPageWidget* page = currentPage();
    QWidget* tabBar = tabs_->tabBar();
    if (watched == tabBar) {
        if (k == Qt::Key_Tab && mods == Qt::ControlModifier) {
            tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % 4);
            return true;
        }
        // Has to come before the backTab test, which accepts Key_Backtab with any modifiers and
        // would move the focus instead. Adding 3 modulo 4 is one step back: 0 gives 3, 2 gives 1.
        if ((k == Qt::Key_Backtab || k == Qt::Key_Tab) &&
            mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            tabs_->setCurrentIndex((tabs_->currentIndex() + 3) % 4);
            return true;
        }
        if (plain && (k == Qt::Key_Tab || k == Qt::Key_Down)) {
            Focus(page->firstControl());
            return true;
        }
        if (plain && k == Qt::Key_Up) {
            Focus(page->lastControl());
            return true;
        }
        if (plain && (k == Qt::Key_Left || k == Qt::Key_Right)) {
            const int step = k == Qt::Key_Right ? 1 : 3;
            tabs_->setCurrentIndex((tabs_->currentIndex() + step) % 4);
            return true;
        }
        if (backTab) {
            Focus(before);
            return true;
        }
        return false;
    }
    if (!Within(watched, page))
        return false;
    // Arrows belong to the fields and up-down controls; Tab walks the page.
    if (!(plain && k == Qt::Key_Tab) && !backTab)
        return false;
    const std::vector<QWidget*> chain = page->FocusChain();
    auto at = std::find(chain.begin(), chain.end(), watched);
    // The chain holds enabled controls only; any other widget inside the page leaves the key
    // unhandled.
    if (at == chain.end())
        return false;
    // The ends of the chain lead out of the page: back from the first control to the tab strip, on
    // from the last to `after`.
    if (backTab)
        Focus(at == chain.begin() ? tabBar : *(at - 1));
    else
        Focus(at + 1 == chain.end() ? after : *(at + 1));
    return true;
}

} // namespace vaultine::gui
