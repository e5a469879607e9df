/*
 * Puts up modal password prompts on one shared dialog frame and turns what is typed into a login
 * key, the only form in which a password leaves here. A prompt adds its rows to the frame,
 * connects its own check to the OK button, calls Finish and then runs; its result stays empty
 * unless that check passes. LoginAndReload passes the asking prompt to LoginLater as a callback
 * and reads the outcome from the application state.
 */
#include "gui/widgets/login_dialogs.h"

#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/config/settings_store.h"
#include "core/host/report.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vaultine::gui {

QByteArray PasswordBytes(const QLineEdit* field) {
    return field->text().toLocal8Bit();
}

namespace {

QLineEdit* PasswordField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(static_cast<int>(kMaxPasswordLength));
    return field;
}

// The field's text as the login key.
SecretString LoginKeyOf(const QLineEdit* field) {
    // The view handed to LoginKeyText points into this buffer, so the wipe has to come after the
    // key is made.
    QByteArray bytes = PasswordBytes(field);
    SecretString key = LoginKeyText(std::string_view(bytes.constData(), bytes.size()));
    bytes.fill('\0');
    return key;
}

// The same, and the field is emptied so the password leaves no copy there.
SecretString TakeLoginKey(QLineEdit* field) {
    SecretString key = LoginKeyOf(field);
    field->clear();
    return key;
}

// The rules a new password has to meet, one a line, as the user reads them before typing.
QString RulesText(const PasswordRules& rules) {
    const int most = static_cast<int>(kMaxPasswordLength);
    // A minimum of 0 counts as no minimum even with its flag set, and the text then names only the
    // maximum. With a minimum of 8 the line names both limits.
    QString text = rules.needsMinLen && rules.minKeyLen > 0
                       ? F(text::kStrPasswordLengthRule, {static_cast<int>(rules.minKeyLen), most})
                       : F(text::kStrPasswordMaxRule, {most});
    if (rules.needsSpecialChars && rules.minSpecialChars > 0)
        text += '\n' + F(text::kStrPasswordNonAlphaRule, {static_cast<int>(rules.minSpecialChars)});
    return text;
}

// The frame shared by both prompts: a form for the caller's rows above a row with Cancel and OK.
// Rows are added through form() before Finish is called.
class PasswordDialog : public Dialog {
  public:
    PasswordDialog(QWidget* owner, const QString& caption, int help) : Dialog(owner, help) {
        setWindowTitle(caption);
        form_ = new QFormLayout;
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form_);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* cancel = new QPushButton(S(text::kStrCancelAmp), this);
        cancel->setObjectName("cancel");
        ok_ = new QPushButton(S(text::kStrOk), this);
        ok_->setObjectName("ok");
        ok_->setDefault(true);
        row->addWidget(cancel);
        row->addWidget(ok_);
        layout->addLayout(row);
        // Only Cancel is connected here. OK does nothing until the caller connects it, because
        // each prompt must check the input before it may accept.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QFormLayout* form() { return form_; }
    QPushButton* ok() { return ok_; }
    // Called once the rows are in, since adjustSize measures the contents and the centring needs
    // the final size.
    void Finish() {
        setMinimumWidth(DialogUnitsToPixels(this, 200, 0).width());
        adjustSize();
        CenterWindow(this, parentWidget());
    }

  protected:
    // The "LOGIN" menu: "&Cancel", "OK", "About", "Help".
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(S(text::kStrCancelAmp), this, &QDialog::reject);
        // Clicks the real button, so the menu runs the same check as OK does.
        menu.addAction(S(text::kStrOk), ok_, &QPushButton::click);
        AddAboutAndHelp(menu);
        menu.exec(event->globalPos());
    }

  private:
    QFormLayout* form_;
    QPushButton* ok_;
};

} // namespace

std::optional<std::string> AskLoginPassword(QWidget* owner, const std::string& storedCheckValue) {
    PasswordDialog d(owner, S(text::kStrLoginCaption), 212);
    QLineEdit* field = PasswordField(&d, "password");
    d.form()->addRow(S(text::kStrLoginPasswordLabel), field);
    std::optional<std::string> result;
    // Capturing by reference works because exec() blocks in this function: the field, the dialog
    // and the result all outlive every click.
    QObject::connect(d.ok(), &QPushButton::clicked, &d, [&] {
        const SecretString key = LoginKeyOf(field);
        // The comparison is made on the derived key, and a match is the one place where result is
        // set. Cancel and Esc therefore return nothing.
        if (IsLoginKey(key.view(), storedCheckValue)) {
            field->clear();
            result = std::string(key.view());
            d.accept();
        } else {
            // The text stays, wholly selected, to be typed over or corrected.
            QMessageBox::critical(&d, "OnOK()", S(text::kErrWrongLoginKey));
            field->selectAll();
            GiveFocusBack(field, &d);
        }
    });
    d.Finish();
    field->setFocus();
    d.exec();
    return result;
}

std::optional<std::string> ChooseLoginPassword(QWidget* owner, const PasswordRules& rules) {
    PasswordDialog d(owner, S(text::kStrChooseLoginCaption), 213);
    QLineEdit* field = PasswordField(&d, "password");
    QLineEdit* confirm = PasswordField(&d, "confirmation");
    d.form()->addRow(S(text::kStrLoginPasswordLabel), field);
    auto* rulesLabel = new QLabel(RulesText(rules), &d);
    rulesLabel->setObjectName("rules");
    rulesLabel->setWordWrap(true);
    d.form()->addRow(QString(), rulesLabel);
    d.form()->addRow(S(text::kStrConfirmationLabel), confirm);
    std::optional<std::string> result;
    QObject::connect(d.ok(), &QPushButton::clicked, &d, [&] {
        QByteArray a = PasswordBytes(field), b = PasswordBytes(confirm);
        std::string message;
        // The comparison comes first, so the rules are only applied to a password that was typed
        // the same way twice.
        if (a != b) {
            message = FormatFailure("OnOK", text::kErrKeysNotSame, {});
        } else {
            message = PasswordRuleMessage("OnOK", std::string_view(a.constData(), a.size()), rules);
        }
        // An empty message means the password passed. Otherwise both byte copies are wiped and the
        // dialog stays open with its fields unchanged for another try.
        if (!message.empty()) {
            a.fill('\0');
            b.fill('\0');
            QMessageBox::critical(&d, "OnOK()", QString::fromStdString(message));
            return;
        }
        // Both fields are known to be equal here, so the key is taken from the first, which
        // empties it; the confirmation has to be cleared separately.
        result = std::string(TakeLoginKey(field).view());
        confirm->clear();
        a.fill('\0');
        b.fill('\0');
        d.accept();
    });
    d.Finish();
    field->setFocus();
    d.exec();
    return result;
}

} // namespace vaultine::gui

namespace vaultine::gui {

bool LoginAndReload(GuiHost& host, QWidget* owner) {
    AppState& app = App();
    // The callback may return nothing when the prompt is cancelled, so the answer comes from the
    // loggedIn flag after the call and not from the prompt itself.
    LoginLater(host, app,
               [owner](const std::string& check) { return AskLoginPassword(owner, check); });
    return app.loggedIn;
}

} // namespace vaultine::gui
