/*
 * Builds the widgets of one page from its table and keeps their values in working_, the page's own
 * copy of the settings. Edits are written into that copy by value name; Show carries values the
 * other way, and Refresh then enables controls by the values that govern them. Nothing reaches
 * App().current until Leave copies it there, directly, through Apply, or after a successful Save.
 * Start must follow the constructor, which leaves the widgets without values. widgets_ runs
 * parallel to the table's controls, and the methods index both together.
 */
#include "gui/settings/settings_page.h"

#include "core/config/app_state.h"
#include "core/config/settings_schema.h"
#include "core/config/settings_store.h"
#include "core/text/string_ids.h"
#include "gui/base/gui_host.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <variant>

namespace vaultine::gui {

namespace {

// Null when the schema has no such value in that section; Number and Text test for it.
const SettingField* Field(std::string_view section, std::string_view value) {
    return FindSetting(section, value);
}

} // namespace

SettingsPage::SettingsPage(const PageTable& table, QWidget* parent)
    : QWidget(parent), table_(table), working_(App().current), grid_(new QGridLayout(this)) {
    QGridLayout* grid = grid_;
    // An alias of the member, so the count of used rows outlasts the constructor and Start can
    // find the first free one.
    int& row = row_;
    // The handlers below capture `c` by reference. They refer to the table's own controls, so the
    // table must neither go away nor be changed while the page lives.
    for (const PageControl& c : table.controls) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case PageControl::Combo: {
            // A `max` of 3 gives mid(0, 4), the entries with codes 0 to 3; 0 offers them all.
            auto* combo = new QComboBox(this);
            // `max`, when set, is the last code offered.
            combo->addItems(c.max ? Parts(c.parts).mid(0, static_cast<int>(c.max) + 1)
                                  : Parts(c.parts));
            auto* label = new QLabel(S(c.text), this);
            label->setBuddy(combo);
            buddies_[combo] = {label};
            grid->addWidget(label, row, 0);
            grid->addWidget(combo, row++, 1, 1, 2);
            // `activated` comes from a choice by the user, not from setCurrentIndex, so Show does
            // not trigger it.
            connect(combo, &QComboBox::activated, this, [this, &c](int index) {
                *Number(c.value) = static_cast<std::uint32_t>(index);
                Refresh();
            });
            w = combo;
            break;
        }
        case PageControl::Check:
        case PageControl::Bit: {
            auto* box = new QCheckBox(S(c.text), this);
            grid->addWidget(box, row++, 0, 1, 3);
            connect(box, &QCheckBox::clicked, this, [this, &c](bool on) {
                std::uint32_t& v = *Number(c.value);
                // A Bit box touches only its own bit: with bit 2, ticking turns 5 into 7 and
                // clearing turns 7 back into 5. A Check box owns the whole number.
                if (c.kind == PageControl::Bit)
                    v = on ? (v | c.bit) : (v & ~c.bit);
                else
                    v = on ? 1 : 0;
                Refresh();
            });
            w = box;
            break;
        }
        case PageControl::Spin: {
            auto* spin = new QSpinBox(this);
            spin->setRange(static_cast<int>(c.min), static_cast<int>(c.max));
            // Stepping past the greatest number goes to the least, and the other way round.
            spin->setWrapping(true);
            auto* label = new QLabel(S(c.text), this);
            label->setBuddy(spin);
            buddies_[spin] = {label};
            grid->addWidget(label, row, 0);
            grid->addWidget(spin, row++, 1);
            // valueChanged also fires when the program sets the number, which is why Show blocks
            // signals while it fills the widget.
            connect(spin, &QSpinBox::valueChanged, this, [this, &c](int value) {
                *Number(c.value) = static_cast<std::uint32_t>(value);
            });
            w = spin;
            break;
        }
        case PageControl::Path: {
            auto* edit = new QLineEdit(this);
            edit->setMaxLength(static_cast<int>(kPathSize - 1));
            if (c.text) { // an edit under its radio button has no label of its own
                auto* label = new QLabel(S(c.text), this);
                label->setBuddy(edit);
                buddies_[edit] = {label};
                grid->addWidget(label, row, 0);
            }
            grid->addWidget(edit, row, 1);
            // textEdited reports typing only. Code that calls setText has to store the value
            // itself, as Browse does.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, &c](const QString& text) { *Text(c.value) = text.toStdString(); });
            if (c.browse != PageControl::NoBrowse) {
                auto* browse = new QPushButton(S(text::kStrBrowseSpaced), this);
                browse->setAutoDefault(false);
                grid->addWidget(browse, row, 2);
                browse->setObjectName(QStringLiteral("browse"));
                // Joins the label, if there is one, in the list of widgets that Refresh enables
                // and disables with the edit.
                buddies_[edit].push_back(browse);
                connect(browse, &QPushButton::clicked, this, [this, &c, edit] { Browse(c, edit); });
            }
            ++row;
            w = edit;
            break;
        }
        case PageControl::Heading:
            grid->addWidget(new QLabel(S(c.text), this), row++, 0, 1, 3);
            break;
        case PageControl::Radio: {
            auto* radio = new QRadioButton(S(c.text), this);
            grid->addWidget(radio, row++, 0, 1, 3);
            // Show is called here, not just Refresh, because the value set to 0 through `clears`
            // belongs to another control, whose widget has to be redrawn.
            connect(radio, &QRadioButton::clicked, this, [this, &c] {
                *Number(c.value) = c.bit;
                if (!c.clears.empty())
                    *Number(c.clears) = 0;
                Show();
            });
            w = radio;
            break;
        }
        case PageControl::Button: {
            auto* button = new QPushButton(S(c.text), this);
            button->setAutoDefault(false);
            button->setObjectName(QStringLiteral("action%1").arg(c.action));
            grid->addWidget(button, row++, 0);
            // The action gets the working copy, so it sees edits that have not been applied.
            connect(button, &QPushButton::clicked, this, [this, &c] {
                if (table_.act)
                    table_.act(this, working_, c.action);
            });
            w = button;
            break;
        }
        }
        // The bit is added so that widgets sharing a value get different names: "Attributes Wipe"
        // with bit 4 is named "Attributes Wipe4". Buttons have no value and keep their "action"
        // name.
        if (w && !c.value.empty())
            w->setObjectName(QString::fromUtf8(c.value.data(), static_cast<int>(c.value.size())) +
                             (c.bit ? QString::number(c.bit) : QString()));
        // Headings push a null, which keeps the indices in step with the table; every loop over
        // widgets_ has to test for it.
        widgets_.push_back(w);
    }
    grid->setColumnStretch(1, 1);
}

void SettingsPage::Start() {
    // The empty row under the last control takes the spare height, so the controls stay together
    // at the top.
    grid_->setRowStretch(row_, 1);
    Show();
}

// Points into working_, or is null if the name is unknown or its value is not a number. The
// handlers, Show and Refresh use the result without a test, so a table may name only values that
// the schema has with the type its control needs.
std::uint32_t* SettingsPage::Number(std::string_view value) {
    const SettingField* f = Field(table_.section, value);
    auto ref = f ? f->Get(working_) : FieldRef{};
    return f && std::holds_alternative<std::uint32_t*>(ref) ? std::get<std::uint32_t*>(ref)
                                                            : nullptr;
}

// The counterpart of Number for text values, with the same condition: a Path control must name a
// value that is a string.
std::string* SettingsPage::Text(std::string_view value) {
    const SettingField* f = Field(table_.section, value);
    auto ref = f ? f->Get(working_) : FieldRef{};
    return f && std::holds_alternative<std::string*>(ref) ? std::get<std::string*>(ref) : nullptr;
}

void SettingsPage::Show() {
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        const PageControl& c = table_.controls[i];
        QWidget* w = widgets_[i];
        if (!w)
            continue;
        // Keeps the widget from reporting its new value as an edit. The block ends with each pass
        // of the loop.
        QSignalBlocker quiet(w);
        switch (c.kind) {
        case PageControl::Combo:
            static_cast<QComboBox*>(w)->setCurrentIndex(static_cast<int>(*Number(c.value)));
            break;
        case PageControl::Check:
            static_cast<QCheckBox*>(w)->setChecked(*Number(c.value) != 0);
            break;
        case PageControl::Bit:
            static_cast<QCheckBox*>(w)->setChecked((*Number(c.value) & c.bit) != 0);
            break;
        case PageControl::Spin:
            static_cast<QSpinBox*>(w)->setValue(static_cast<int>(*Number(c.value)));
            break;
        case PageControl::Path:
            static_cast<QLineEdit*>(w)->setText(QString::fromStdString(*Text(c.value)));
            break;
        case PageControl::Radio:
            // Of the radio buttons on one value, the one whose bit equals the number is ticked.
            static_cast<QRadioButton*>(w)->setChecked(*Number(c.value) == c.bit);
            break;
        case PageControl::Heading:
        case PageControl::Button:
            break;
        }
    }
    // Comes after the loop since a control may depend on a value shown further down the page.
    Refresh();
}

void SettingsPage::Refresh() {
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        const PageControl& c = table_.controls[i];
        if (!widgets_[i] || c.enabledBy.empty())
            continue;
        // The comparison inverts the test when enabledWhenClear is set. A value of 1 enables a
        // normal control, true != false, and disables an inverted one, true != true; a value of 0
        // does the opposite.
        const bool on = (*Number(c.enabledBy) != 0) != c.enabledWhenClear;
        widgets_[i]->setEnabled(on);
        // A path's label and Browse follow its edit.
        for (QWidget* buddy : buddies_.value(widgets_[i]))
            buddy->setEnabled(on);
    }
}

// `edit` must be the line edit of the same Path control, as it is cast without a check. The kinds
// of browsing differ only in how they fill `chosen`.
void SettingsPage::Browse(const PageControl& c, QWidget* edit) {
    auto* field = static_cast<QLineEdit*>(edit);
    QString chosen;
    switch (c.browse) {
    case PageControl::ListFile:
    case PageControl::LogFile: {
        // Opens in the folder of the present path, with its file name preselected further down.
        QFileDialog dialog(this, S(c.browseTitle), QFileInfo(field->text()).absolutePath(),
                           FileDialogFilter(c.browseFilter));
        dialog.setDefaultSuffix(QString::fromLatin1(c.extension));
        if (c.saving)
            dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(QFileInfo(field->text()).fileName());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front();
        break;
    }
    case PageControl::AddFolder:
        // The folder browser goes by the wizard kind that was set when the dialog was opened.
        if (std::optional<QString> folder =
                BrowseAddFolder(this, static_cast<int>(App().wizardKind), field->text()))
            chosen = *folder;
        break;
    case PageControl::TempFolder:
    case PageControl::OutputFolder:
        if (std::optional<QString> folder =
                BrowseOutputFolder(this, S(c.browseTitle), field->text(), 0))
            chosen = *folder;
        break;
    case PageControl::OutputFile: {
        QFileDialog dialog(this, S(c.browseTitle), QFileInfo(field->text()).absolutePath(),
                           FileDialogFilter(c.browseFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // the job asks what to do with it
        dialog.selectFile(QFileInfo(field->text()).fileName());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front();
        // A name without a point gets the extension of the page ("%s.%s").
        if (!chosen.isEmpty() && !QFileInfo(chosen).fileName().contains(u'.') &&
            !c.extensionFrom.empty())
            chosen += u'.' + QString::fromStdString(*Text(c.extensionFrom));
        break;
    }
    case PageControl::NoBrowse:
        break;
    }
    // A cancelled dialog leaves `chosen` empty, and the old path stays in the edit and in the
    // working copy.
    if (chosen.isEmpty())
        return;
    // setText does not emit textEdited, so the value is stored by hand in the next statement.
    field->setText(chosen);
    *Text(c.value) = chosen.toStdString();
}

void SettingsPage::Defaults() {
    // Replaces only the values named in the save order, and only in the working copy. The defaults
    // take effect once the page is applied or saved, and Cancel still drops them.
    CopySettingValues(table_.section, table_.saveOrder, App().defaults, working_);
    Show();
}

void SettingsPage::Leave() {
    // Copies the values of this page alone. The rest of working_ dates from when the page was
    // built and could overwrite newer settings.
    CopySettingValues(table_.section, table_.saveOrder, working_, App().current);
}

bool SettingsPage::Apply() {
    // The result is always true here; SettingsFrame::Apply closes the dialog on it.
    Leave();
    return true;
}

bool SettingsPage::Save(GuiHost& host) {
    // Stores first and applies after: if storing fails, App().current is untouched and the edits
    // stay on the page for another try. The login is tested first, so nothing is sent to the store
    // without one.
    if (!App().loggedIn || !StoreSettingValues(host, table_.section, table_.saveOrder, working_))
        return false;
    Leave();
    return true;
}

void SettingsPage::LoggedIn() {
    if (!App().loggedIn)
        return;
    // Takes over all settings, since the login may have changed any of them; unapplied edits on
    // the page are replaced.
    working_ = App().current;
    Show();
}

void SettingsPage::FocusFirst() {
    // Headings and greyed controls are passed over. On a page with none enabled the focus stays
    // where it was.
    for (QWidget* w : widgets_)
        if (w && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// Offers the page's controls as menu entries that work through the widgets themselves, so the
// handlers of the constructor do the storing. Spins, headings and paths without a Browse add no
// entry.
void SettingsPage::FillMenu(QMenu& menu) {
    for (std::size_t i = 0; i < table_.controls.size(); ++i) {
        const PageControl& c = table_.controls[i];
        QWidget* w = widgets_[i];
        if (!w)
            continue;
        if (c.kind == PageControl::Check || c.kind == PageControl::Bit) {
            auto* box = static_cast<QCheckBox*>(w);
            // click() emits `clicked`, which the handler listens to; setChecked would change the
            // box without storing the value.
            QAction* a = menu.addAction(box->text().trimmed(), box, &QCheckBox::click);
            a->setCheckable(true);
            a->setChecked(box->isChecked());
            a->setEnabled(box->isEnabled());
        } else if (c.kind == PageControl::Radio) {
            auto* radio = static_cast<QRadioButton*>(w);
            QAction* a = menu.addAction(radio->text().trimmed(), radio, &QRadioButton::click);
            a->setCheckable(true);
            a->setChecked(radio->isChecked());
        } else if (c.kind == PageControl::Path && c.browse != PageControl::NoBrowse) {
            // The Browse of a path, named after what it chooses.
            int name = text::kStrBrowse;
            // The kinds not listed here, such as the log file, keep the general Browse text.
            switch (c.browse) {
            case PageControl::ListFile:
                name = text::kStrMenuListFile;
                break;
            case PageControl::AddFolder:
                name = text::kStrMenuAddFolder;
                break;
            case PageControl::TempFolder:
                name = text::kStrMenuTempFolder;
                break;
            case PageControl::OutputFolder:
                name = text::kStrMenuOutFolder;
                break;
            default:
                break;
            }
            // Greyed together with the edit, so a path that cannot be typed cannot be chosen from
            // the menu either.
            menu.addAction(S(name), this, [this, &c, w] { Browse(c, w); })
                ->setEnabled(w->isEnabled());
        } else if (c.kind == PageControl::Button) {
            auto* button = static_cast<QPushButton*>(w);
            menu.addAction(button->text(), button, &QPushButton::click);
        } else if (c.kind == PageControl::Combo) {
            auto* combo = static_cast<QComboBox*>(w);
            QMenu* sub = menu.addMenu(S(c.text).trimmed());
            for (int n = 0; n < combo->count(); ++n) {
                // setCurrentIndex alone does not emit `activated`, so the entry emits it
                // afterwards to have the new code stored and the dependent controls refreshed.
                QAction* a = sub->addAction(combo->itemText(n), combo, [combo, n] {
                    combo->setCurrentIndex(n);
                    emit combo->activated(n);
                });
                a->setCheckable(true);
                a->setChecked(combo->currentIndex() == n);
            }
        }
    }
}

void SettingsPage::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    FillMenu(menu);
    // A page whose controls add no entries opens no menu at all.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

} // namespace vaultine::gui
