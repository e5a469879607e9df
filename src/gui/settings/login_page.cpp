// The "&Login" page of "View Login Password": the password rules and " Change ", which changes the
// login password and re-protects every stored key under it.
#include "core/config/app_state.h"
#include "core/config/login_change.h"
#include "core/text/string_ids.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/settings/settings_pages.h"
#include "gui/widgets/login_dialogs.h"
#include "gui/widgets/page_controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

namespace vaultine::gui {

namespace {

// The rule controls write straight to the working password settings, and Refresh copies those
// settings back into the controls. The three password fields stay outside the settings: Change
// reads them, passes them to ChangeLoginPassword with the rules, and clears them on success. The
// menu entries act through the same boxes and button.
class LoginPage : public SettingsPage {
  public:
    LoginPage(const PageTable& table, QWidget* parent)
        : SettingsPage(table, parent), old_(PasswordField("oldPassword")),
          new_(PasswordField("newPassword")), confirm_(PasswordField("confirmation")),
          lengthBox_(new QCheckBox(S(text::kStrPasswordMinLen), this)), length_(new QSpinBox(this)),
          specialBox_(new QCheckBox(S(text::kStrPasswordMinSpecial), this)),
          special_(new QSpinBox(this)), change_(new QPushButton(S(text::kStrChangeButton), this)) {
        lengthBox_->setObjectName(QStringLiteral("Needs min Len"));
        length_->setObjectName(QStringLiteral("Min Key Len"));
        specialBox_->setObjectName(QStringLiteral("Needs special Chars"));
        special_->setObjectName(QStringLiteral("Min special Chars"));
        change_->setObjectName(QStringLiteral("change"));
        // In a dialog a push button is an auto-default one, so Enter in a password field could
        // otherwise start the change.
        change_->setAutoDefault(false);
        // The counts wrap round at their ends, as the arrows of the page always did.
        length_->setRange(1, 24);
        special_->setRange(0, 24);
        // One step up from 24 gives 1 for the length and 0 for the special characters.
        for (QSpinBox* spin : {length_, special_})
            spin->setWrapping(true);

        QGridLayout* g = grid();
        for (auto [title, field] :
             {std::pair{text::kStrOldPassword, old_}, std::pair{text::kStrNewPassword, new_},
              std::pair{text::kStrConfirmationLabel, confirm_}}) {
            // Taken once per line, because label and field share the row.
            const int row = NextRow();
            auto* label = new QLabel(S(title), this);
            label->setBuddy(field);
            g->addWidget(label, row, 0);
            g->addWidget(field, row, 1, 1, 2);
        }
        for (auto [box, spin, unit] :
             {std::tuple{lengthBox_, length_, text::kStrCharacters},
              std::tuple{specialBox_, special_, text::kStrNonAlphaCharacters}}) {
            auto* line = new QHBoxLayout;
            line->addWidget(box);
            line->addWidget(spin);
            line->addWidget(new QLabel(S(unit), this), 1);
            g->addLayout(line, NextRow(), 0, 1, 3);
        }
        g->addWidget(change_, NextRow(), 0);

        // The handlers keep a reference to this object, not a copy. It must stay at the same place
        // for as long as the page lives; assigning new values to it is fine.
        PasswordSettings& p = working().passwords;
        connect(lengthBox_, &QCheckBox::clicked, this,
                [&p](bool on) { p.needsMinLen = on ? 1 : 0; });
        connect(specialBox_, &QCheckBox::clicked, this,
                [&p](bool on) { p.needsSpecialChars = on ? 1 : 0; });
        connect(length_, &QSpinBox::valueChanged, this,
                [&p](int v) { p.minKeyLen = static_cast<std::uint32_t>(v); });
        connect(special_, &QSpinBox::valueChanged, this,
                [&p](int v) { p.minSpecialChars = static_cast<std::uint32_t>(v); });
        connect(change_, &QPushButton::clicked, this, &LoginPage::Change);
    }

    void FillMenu(QMenu& menu) override {
        AddToggleEntry(menu, text::kStrEnforceMinChars, lengthBox_);
        AddToggleEntry(menu, text::kStrEnforceMinNonAlpha, specialBox_);
        // Goes through the button, so a disabled button also makes the menu entry do nothing.
        menu.addAction(S(text::kStrChange), change_, &QPushButton::click);
    }

  protected:
    void Refresh() override {
        const PasswordSettings& p = working().passwords;
        // Unlike clicked, valueChanged is also emitted by setValue. Without the blockers a refresh
        // would write the values back to the settings, after the spin boxes had limited them to
        // their ranges.
        QSignalBlocker a(lengthBox_), b(length_), c(specialBox_), d(special_);
        lengthBox_->setChecked(p.needsMinLen != 0);
        specialBox_->setChecked(p.needsSpecialChars != 0);
        length_->setValue(static_cast<int>(p.minKeyLen));
        special_->setValue(static_cast<int>(p.minSpecialChars));
    }

  private:
    // Called from the constructor's initialiser list, when most members are not yet set. It may
    // use the widget base, which is already built, but no member of this class.
    QLineEdit* PasswordField(const char* name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        field->setEchoMode(QLineEdit::Password);
        field->setMaxLength(static_cast<int>(kMaxPasswordLength));
        return field;
    }

    void Change() {
        // The rules come from the working settings, so limits just set on this page count for the
        // new password even before they are applied.
        const PasswordSettings& p = working().passwords;
        const PasswordRules rules{p.needsMinLen != 0, p.minKeyLen, p.needsSpecialChars != 0,
                                  p.minSpecialChars};
        // Named arrays, because the call below gets only pointers and lengths into them: they must
        // outlive it and can be overwritten afterwards.
        QByteArray oldText = PasswordBytes(old_), newText = PasswordBytes(new_),
                   confirmText = PasswordBytes(confirm_);
        GuiHost host(this);
        const LoginChangeResult result = ChangeLoginPassword(
            host, App(), {oldText.constData(), static_cast<std::size_t>(oldText.size())},
            {newText.constData(), static_cast<std::size_t>(newText.size())},
            {confirmText.constData(), static_cast<std::size_t>(confirmText.size())}, rules);
        // Overwrites these copies before either way out of the function; the text in the fields is
        // a separate matter, cleared only on success.
        for (QByteArray* secret : {&oldText, &newText, &confirmText})
            secret->fill('\0');
        if (result.changed) {
            for (QLineEdit* field : {old_, new_, confirm_})
                field->clear();
            return;
        }
        // After a refusal the fields keep their text and the focus goes to the one to correct. The
        // old password is also selected, so typing replaces it. None leaves the focus where it
        // was.
        switch (result.focus) {
        case LoginChangeField::OldPassword:
            old_->setFocus();
            old_->selectAll();
            break;
        case LoginChangeField::NewPassword:
            new_->setFocus();
            break;
        case LoginChangeField::Confirmation:
            confirm_->setFocus();
            break;
        case LoginChangeField::None:
            break;
        }
    }

    QLineEdit* old_;
    QLineEdit* new_;
    QLineEdit* confirm_;
    QCheckBox* lengthBox_;
    QSpinBox* length_;
    QCheckBox* specialBox_;
    QSpinBox* special_;
    QPushButton* change_;
};

} // namespace

SettingsPage* MakeLoginPage(const PageTable& table, QWidget* parent) {
    // Ownership goes to the Qt parent, as with other child widgets.
    return new LoginPage(table, parent);
}

} // namespace vaultine::gui
