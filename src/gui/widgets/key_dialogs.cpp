/*
 * Runs two modal dialogs on a cipher key: one edits its bytes, as hexadecimal digits or as
 * characters, and the other has the key entered again and compares it with the first. The editor
 * keeps no key of its own while open: the text field is the key, read by Bytes() and written by
 * Show(), both according to the shared flag hexView. The confirmation can open the editor on what
 * has been typed so far. Between field text and hexadecimal, TypedKeyHex() and KeyFieldText() are
 * the two directions.
 */
#include "gui/widgets/key_dialogs.h"

#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/io/hex_text.h"
#include "core/text/string_ids.h"
#include "gui/base/dialog.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/key_file_key_dialog.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

namespace vaultine::gui {

namespace {

// The slot names of the cipher codes 1 to 9 (3 is the initial vectors').
int SlotName(std::uint8_t code) {
    // Counts on the nine slot strings being numbered in a row: code 1 gives the first, code 4 the
    // one three further on. A code outside 1 to 9 falls back to the first.
    return code >= 1 && code <= 9 ? text::kStrSlotDesEcb + code - 1 : text::kStrSlotDesEcb;
}

SecretBytes BytesOf(std::string_view hex, std::size_t n) {
    return SecretBytes::FromHex(hex, n);
}

QString Latin1(std::span<const std::uint8_t> bytes) {
    QString text;
    for (std::uint8_t b : bytes) {
        // Zero bytes are the padding of a short key, so the text ends at the first one: 41 42 00
        // 00 shows as "AB".
        if (b == 0)
            break;
        text += QChar(b);
    }
    return text;
}

// The editor's view lasts for the whole run of the program.
bool hexView = true;

// Edits a key of n_ bytes. The caller reads `result` after exec() has returned Accepted; a
// cancelled editor leaves it empty.
class KeyEditor : public Dialog {
  public:
    static constexpr int kHelp = 224;
    KeyEditor(QWidget* owner, std::uint8_t code, std::size_t n, std::string_view hex,
              bool encrypting)
        : Dialog(owner, kHelp), code_(code), n_(n), field_(new QPlainTextEdit(this)),
          hex_(new QRadioButton(S(text::kStrHexadecimalAmp), this)),
          ascii_(new QRadioButton(S(text::kStrAsciiAmp), this)),
          random_(new QPushButton(S(text::kStrRandomAmp), this)) {
        setWindowTitle(S(SlotName(code)));
        field_->setObjectName(QStringLiteral("key"));
        hex_->setObjectName(QStringLiteral("hexView"));
        ascii_->setObjectName(QStringLiteral("asciiView"));
        random_->setObjectName(QStringLiteral("random"));
        // A key for decrypting has to be the one used before, so a new random one is of no use
        // there. The context menu copies this state.
        random_->setEnabled(encrypting);
        field_->setTabChangesFocus(true);
        // Key presses go to the field, not to the dialog, so the dialog has to watch the field to
        // refuse characters.
        field_->installEventFilter(this);
        auto* group = new QGroupBox(S(text::kStrHexKeyGroup), this);
        auto* inGroup = new QVBoxLayout(group);
        inGroup->addWidget(field_);
        auto* views = new QHBoxLayout;
        views->addWidget(hex_);
        views->addWidget(ascii_);
        views->addStretch(1);
        inGroup->addLayout(views);
        auto* cancel = new QPushButton(S(text::kStrCancelAmp), this);
        auto* keyFile = new QPushButton(S(text::kStrBtnKeyFile), this);
        auto* ok = new QPushButton(S(text::kStrOk), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        keyFile->setObjectName(QStringLiteral("keyFile"));
        ok->setObjectName(QStringLiteral("ok"));
        ok->setDefault(true);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(cancel);
        buttons->addWidget(random_);
        buttons->addWidget(keyFile);
        buttons->addStretch(1);
        buttons->addWidget(ok);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(group);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(ok, &QPushButton::clicked, this, &KeyEditor::Ok);
        connect(random_, &QPushButton::clicked, this, &KeyEditor::Random);
        connect(keyFile, &QPushButton::clicked, this, &KeyEditor::FromKeyFile);
        // clicked comes from the user's click and not from setChecked(), so setting the initial
        // button below does not run SetView().
        connect(hex_, &QRadioButton::clicked, this, [this] { SetView(true); });
        connect(ascii_, &QRadioButton::clicked, this, [this] { SetView(false); });
        (hexView ? hex_ : ascii_)->setChecked(true);
        // Passing the key through bytes gives the field the same form as after a view change.
        Show(BytesOf(hex, n_).bytes());
        resize(FitToScreen(this, DialogUnitsToPixels(this, 220, 120)));
        field_->setFocus();
    }

    SecretString result;

    // The field's key, read in the view in force.
    SecretBytes Bytes() const {
        const QString t = field_->toPlainText();
        if (hexView) {
            // Only the first 2 * n characters count: with n = 8 that is 16 digits, and whatever
            // follows is ignored.
            const QByteArray digits = t.left(static_cast<qsizetype>(2 * n_)).toLatin1();
            return BytesOf(
                std::string_view(digits.constData(), static_cast<std::size_t>(digits.size())), n_);
        }
        return BytesOf(TypedKeyHex(t, n_).view(), n_);
    }

    void SetView(bool hex) {
        // Without a change of view the field keeps its text exactly as typed.
        if (hex == hexView)
            return;
        // The field must be read before the flag changes, as Bytes() goes by the flag: read after
        // it, the digits "41" would be taken for the two characters 4 and 1 instead of one byte.
        const SecretBytes bytes = Bytes();
        hexView = hex;
        Show(bytes.bytes());
    }

    void Ok() {
        // Set before accept(), since EditKey() takes it as soon as exec() returns.
        result = SecretString::Hex(Bytes().bytes());
        accept();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // In hexadecimal view only hexadecimal digits (and the full stop) are typed in.
        if (watched == field_ && event->type() == QEvent::KeyPress && hexView) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString t = key->text();
            // Keys without text (the arrows) and those giving control characters (Backspace) pass,
            // so moving and deleting still work. The space is printable but is left out of this
            // test, hence the one after it.
            if (t.size() == 1 && t[0].isPrint() && !t[0].isSpace() &&
                !QStringLiteral("0123456789abcdefABCDEF.").contains(t[0]))
                return true;
            if (key->key() == Qt::Key_Space)
                return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(S(text::kStrHexViewAmp), this, [this] {
            // Checking the button emits no clicked, so the view is switched by hand.
            hex_->setChecked(true);
            SetView(true);
        });
        menu.addAction(S(text::kStrAsciiViewAmp), this, [this] {
            ascii_->setChecked(true);
            SetView(false);
        });
        menu.addAction(S(text::kStrCancelAmp), this, &QDialog::reject);
        menu.addAction(S(text::kStrRandomKeyAmp), this, &KeyEditor::Random)
            ->setEnabled(random_->isEnabled());
        menu.addAction(S(text::kStrBtnKeyFile), this, &KeyEditor::FromKeyFile);
        menu.addAction(S(text::kStrOk), this, &KeyEditor::Ok);
        AddAboutAndHelp(menu);
        menu.exec(event->globalPos());
    }

  private:
    void Show(std::span<const std::uint8_t> bytes) {
        if (!hexView) {
            field_->setPlainText(Latin1(bytes));
            return;
        }
        // The digits are kept in a SecretString up to this point; the field then holds its own
        // QString copy.
        const SecretString hex = SecretString::Hex(bytes);
        field_->setPlainText(QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())));
    }
    void Random() {
        // The system's generator, bytes 0 to 254 as the key format has always had them.
        const std::optional<SecretBytes> bytes = RandomKey(n_);
        if (!bytes) {
            // The field keeps the key it had.
            QMessageBox::critical(this, QStringLiteral("OnRandom()"),
                                  F(text::kErrRandomKeyFailed, {"OnRandom()"}));
            return;
        }
        Show(bytes->bytes());
    }
    void FromKeyFile() {
        // A cancelled choice gives no value, and the field keeps its key.
        if (const std::optional<SecretString> hex = ChooseKeyFileKey(this, code_, n_))
            Show(BytesOf(hex->view(), n_).bytes());
    }

    std::uint8_t code_;
    std::size_t n_;
    QPlainTextEdit* field_;
    QRadioButton* hex_;
    QRadioButton* ascii_;
    QPushButton* random_;
};

// Accepts only when the key entered equals copy_. A mismatch shows a message and leaves the dialog
// open for another try, so the ways out are a match or a cancel.
class KeyConfirmation : public Dialog {
  public:
    static constexpr int kHelp = 225;
    KeyConfirmation(QWidget* owner, std::uint8_t code, std::size_t n, std::string_view hex,
                    bool encrypting)
        : Dialog(owner, kHelp), code_(code), n_(n), copy_(hex), encrypting_(encrypting),
          field_(new QLineEdit(this)) {
        setWindowTitle(S(text::kStrConfirmCaption));
        field_->setObjectName(QStringLiteral("key"));
        field_->setEchoMode(QLineEdit::Password);
        auto* prompt = new QLabel(S(text::kStrConfirmPrompt), this);
        prompt->setBuddy(field_);
        auto* length = new QLabel(F(text::kStrKeyLengthFmt, {static_cast<int>(n)}), this);
        auto* hexButton = new QPushButton(S(text::kStrHexAmp), this);
        auto* defaultButton = new QPushButton(S(text::kStrDefaultAmp), this);
        auto* cancel = new QPushButton(S(text::kStrCancelAmp), this);
        ok_ = new QPushButton(S(text::kStrOk), this);
        hexButton->setObjectName(QStringLiteral("hex"));
        defaultButton->setObjectName(QStringLiteral("default"));
        cancel->setObjectName(QStringLiteral("cancel"));
        ok_->setObjectName(QStringLiteral("ok"));
        ok_->setDefault(true);
        // The default is a stored key of the current settings, offered only to a user who is
        // logged in.
        defaultButton->setEnabled(App().loggedIn);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(prompt);
        auto* row = new QHBoxLayout;
        row->addWidget(field_, 1);
        row->addWidget(hexButton);
        row->addWidget(defaultButton);
        layout->addLayout(row);
        layout->addWidget(length);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(ok_);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(ok_, &QPushButton::clicked, this, &KeyConfirmation::Ok);
        resize(FitToScreen(this, DialogUnitsToPixels(this, 220, 70)));
        connect(hexButton, &QPushButton::clicked, this, &KeyConfirmation::Hex);
        connect(defaultButton, &QPushButton::clicked, this, &KeyConfirmation::Default);
    }

    void Hex() {
        // What is typed so far becomes the editor's starting key, filled up with zero bytes: "AB"
        // with n = 4 goes in as 41420000 and, if left alone, comes back as "AB". When the editor
        // is cancelled the field is not touched.
        SecretString hex = TypedKeyHex(field_->text(), n_);
        if (EditKey(this, code_, n_, hex, encrypting_)) {
            field_->setText(KeyFieldText(hex.view(), n_));
            ok_->setFocus();
        }
    }
    void Default() {
        // Checked here as well, so that the slot does not depend on the button and the menu entry
        // being disabled.
        if (!App().loggedIn)
            return;
        field_->setText(KeyFieldText(StoredKeyHex(code_).view(), n_));
        ok_->setFocus();
    }

    void Ok() {
        // Compares hexadecimal texts, so the key handed to the constructor must have the form
        // TypedKeyHex() gives: 2 * n digits, upper case. Characters typed beyond the first n make
        // no difference.
        if (TypedKeyHex(field_->text(), n_) == copy_) {
            accept();
            return;
        }
        QMessageBox::information(this, QStringLiteral("OnOK()"), S(text::kStrKeysDoNotMatch));
    }

  protected:
    // The "CONFIRM" menu: the buttons' commands, then About.
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(S(text::kStrDefaultAmp), this, &KeyConfirmation::Default)
            ->setEnabled(App().loggedIn);
        menu.addAction(S(text::kStrHexAmp), this, &KeyConfirmation::Hex);
        menu.addAction(S(text::kStrCancelAmp), this, &QDialog::reject);
        menu.addAction(S(text::kStrOk), this, &KeyConfirmation::Ok);
        AddAboutItem(menu, this);
        menu.exec(event->globalPos());
    }

  private:
    std::uint8_t code_;
    std::size_t n_;
    SecretString copy_;
    bool encrypting_;
    QLineEdit* field_;
    QPushButton* ok_;
};

} // namespace

SecretString TypedKeyHex(const QString& typed, std::size_t n) {
    // Latin-1 makes one byte of each character, so n characters fill n bytes. Characters outside
    // Latin-1 have no byte of their own and do not survive.
    const QByteArray bytes = typed.toLatin1();
    return TypedKeyHexText(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), n);
}

QString KeyFieldText(std::string_view hex, std::size_t n) {
    // Goes through the bytes, so the zero padding of a short key is not shown.
    return Latin1(BytesOf(hex, n).bytes());
}

SecretString StoredKeyHex(std::uint8_t cipherCode) {
    const PasswordSettings& p = App().current.passwords;
    // The first slot with the code wins. The initial vectors' code is ruled out by name, so asking
    // for it gives the empty result even if a slot carries it.
    for (int slot = 0; slot < kStoredKeyCount; ++slot)
        if (cipherCode != kCodeIv && CodeOfStoredKey(slot) == cipherCode)
            return SecretString(p.keys[slot]);
    return {};
}

bool EditKey(QWidget* owner, std::uint8_t cipherCode, std::size_t n, SecretString& hex,
             bool encrypting) {
    KeyEditor editor(owner, cipherCode, n, hex.view(), encrypting);
    // On cancel `hex` stays as it was, so callers may pass their live key.
    if (editor.exec() != QDialog::Accepted)
        return false;
    hex = std::move(editor.result);
    return true;
}

bool ConfirmKey(QWidget* owner, std::uint8_t cipherCode, std::size_t n, std::string_view hex,
                bool encrypting) {
    // The only accept() is in the dialog's Ok(), after a match, so true means that the keys were
    // equal.
    KeyConfirmation dialog(owner, cipherCode, n, hex, encrypting);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vaultine::gui
