/*
 * Builds the dialog that encrypts or decrypts one typed buffer with the cipher of a key slot and
 * shows the result in place. A Field wraps each entry and turns what the widget holds into
 * hexadecimal digits and back, so the rest of the code works on digits whichever view is on. The
 * view buttons convert a field through that form; Run reads all four fields, calls the cipher and
 * shows only the output side. The view flags live outside the dialog and are shared by fields and
 * key filters, so a flag and the text on screen must change together.
 */
#include "gui/widgets/test_vector_dialog.h"

#include "core/config/key_set.h"
#include "core/container/test_vectors.h"
#include "core/crypto/cipher_table.h"
#include "core/text/string_ids.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/key_dialogs.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

constexpr int kHelpTestVectors = 200;

// The three views (plain text, key and IV, cipher text) last for the whole run of the program.
bool plainHex = true, keyHex = true, cipherHex = true;

// In hexadecimal view a field takes only hex digits, the full stop and editing keys.
class HexKeys : public QObject {
  public:
    HexKeys(QObject* parent, const bool& hexView) : QObject(parent), hexView_(hexView) {}

  protected:
    // Returning true swallows the key press before the field sees it. Arrow keys have no text and
    // Backspace or Ctrl combinations give control characters, which are not printable, so they
    // pass. In text view nothing is held back.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (hexView_ && event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            if (!typed.isEmpty() && typed.front().isPrint() &&
                !QStringLiteral("0123456789abcdefABCDEF.").contains(typed.front()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // A reference, not a copy: the view can be switched while the dialog is open, and the filter
    // must follow it at the next key press.
    const bool& hexView_;
};

// A field of the dialog: its text as 2 * n digits in either view, and digits shown in its view.
struct Field {
    QWidget* edit;
    std::size_t bytes;
    // A pointer because two fields can share one flag, as the key and the IV do. It is null in a
    // default Field, so the constructor binds all four before any is read or shown.
    bool* hexView;

    QString Text() const {
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            return line->text();
        return static_cast<QPlainTextEdit*>(edit)->toPlainText();
    }
    void SetText(const QString& text) const {
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->setText(text);
        else
            static_cast<QPlainTextEdit*>(edit)->setPlainText(text);
    }
    // The field read in its view and filled to its full length.
    SecretString Hex() const {
        if (!*hexView)
            return TypedKeyHex(Text(), bytes);
        // Surplus digits are cut off and missing ones filled with '0' on the right. With bytes =
        // 8, a typed "1F" becomes "1F" followed by 14 zeros, so the ciphers get full-length input
        // even from an empty field.
        const QByteArray typed = Text().left(static_cast<int>(2 * bytes)).toLatin1();
        SecretString digits(
            std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())));
        digits.resize(2 * bytes, '0');
        return digits;
    }
    void Show(std::string_view hex) const {
        SetText(*hexView ? QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size()))
                         : KeyFieldText(hex, bytes));
    }
    // Switching the view converts what the field holds.
    void SetView(bool hex) const {
        // Clicking the view already in force must not touch the text: a round trip through Hex()
        // would cut or pad a half-typed entry.
        if (*hexView == hex)
            return;
        // The text must be read before the flag flips, since Hex() interprets it by the flag. The
        // other way round, hex digits would be taken for typed characters.
        const SecretString digits = Hex();
        *hexView = hex;
        Show(digits.view());
    }
};

class TestVectorDialog : public Dialog {
  public:
    // The cipher code fixes the key length and whether an IV can be typed. The fields are bound to
    // their widgets first, then the view buttons are wired, and only then are the starting values
    // shown.
    TestVectorDialog(QWidget* owner, std::uint8_t code)
        : Dialog(owner, kHelpTestVectors), code_(code), n_(KeyBytesForCode(code)), host_(this) {
        setWindowTitle(S(text::kStrTestVectorCaption));
        setObjectName(QStringLiteral("testVectors"));
        // Only these codes let the IV be edited. For the others the field stays disabled at its
        // zero bytes, which Run still passes on.
        const bool cbc = code == 2 || code == 5 || code == 7 || code == 9;
        auto* plain = new QPlainTextEdit(this);
        auto* iv = new QLineEdit(this);
        auto* key = new QLineEdit(this);
        auto* cipher = new QPlainTextEdit(this);
        plain->setObjectName(QStringLiteral("plain"));
        iv->setObjectName(QStringLiteral("iv"));
        key->setObjectName(QStringLiteral("key"));
        cipher->setObjectName(QStringLiteral("cipher"));
        // Tab moves on instead of being typed into the buffer, and lines may break anywhere
        // because a run of hex digits has no spaces to break at.
        for (QPlainTextEdit* text : {plain, cipher}) {
            text->setTabChangesFocus(true);
            text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            text->setWordWrapMode(QTextOption::WrapAnywhere);
        }
        iv->setEnabled(cbc);
        plain_ = {plain, kTestVectorBytes, &plainHex};
        iv_ = {iv, kIvBytes, &keyHex};
        key_ = {key, n_, &keyHex};
        cipher_ = {cipher, kTestVectorBytes, &cipherHex};
        // The filters are children of the dialog and go with it. Key and IV each get their own,
        // both watching keyHex.
        plain->installEventFilter(new HexKeys(this, plainHex));
        cipher->installEventFilter(new HexKeys(this, cipherHex));
        key->installEventFilter(new HexKeys(this, keyHex));
        iv->installEventFilter(new HexKeys(this, keyHex));

        // The slot names must have consecutive string ids in code order: code 1 gives
        // kStrSlotDesEcb itself, code 4 the id three after it.
        auto* slot = new QLabel(S(text::kStrSlotDesEcb + code - 1), this);
        slot->setObjectName(QStringLiteral("slot"));
        auto* grid = new QGridLayout;
        int row = 0;
        grid->addWidget(slot, row++, 0, 1, 3);
        AddField(grid, row, text::kStrPlainText, plain, plainHex, "plainView",
                 [this](bool hex) { plain_.SetView(hex); });
        AddLabelled(grid, row, text::kStrInitializationVector, iv);
        AddField(grid, row, text::kStrKeyLabel, key, keyHex, "keyView", [this](bool hex) {
            // The IV is shown in the key's view; switching converts both.
            if (keyHex == hex)
                return;
            // SetView can't be used for the pair: the first call would flip the shared flag and
            // the second would then return early, leaving the IV in the old view. So both are
            // read, the flag is flipped once, and both are shown.
            const SecretString k = key_.Hex(), v = iv_.Hex();
            keyHex = hex;
            key_.Show(k.view());
            iv_.Show(v.view());
        });
        AddField(grid, row, text::kStrChiffreText, cipher, cipherHex, "cipherView",
                 [this](bool hex) { cipher_.SetView(hex); });
        grid->setColumnStretch(1, 1);

        auto* group = new QGroupBox(S(text::kStrTestVectorsGroup), this);
        group->setLayout(grid);
        auto* decrypt = new QPushButton(S(text::kStrDecryptAmp), this);
        auto* ok = new QPushButton(S(text::kStrOk), this);
        auto* encrypt = new QPushButton(S(text::kStrEncryptAmp), this);
        decrypt->setObjectName(QStringLiteral("decrypt"));
        ok->setObjectName(QStringLiteral("ok"));
        encrypt->setObjectName(QStringLiteral("encrypt"));
        // Without this a focused button would take over as the default, and Enter would run a
        // cipher instead of pressing OK.
        for (QPushButton* b : {decrypt, encrypt})
            b->setAutoDefault(false);
        ok->setDefault(true);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(decrypt);
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addStretch(1);
        buttons->addWidget(encrypt);
        // The fields scroll where the screen is too small for them.
        auto* area = new QScrollArea(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(group);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(area, 1);
        layout->addLayout(buttons);
        connect(decrypt, &QPushButton::clicked, this, [this] { Run(kDecrypt); });
        connect(encrypt, &QPushButton::clicked, this, [this] { Run(kEncrypt); });
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);

        // Every buffer starts as zero bytes.
        const std::string zeros(2 * kTestVectorBytes, '0');
        plain_.Show(zeros);
        cipher_.Show(zeros);
        key_.Show(std::string(2 * n_, '0'));
        iv_.Show(std::string(2 * kIvBytes, '0'));
        resize(FitToScreen(this, DialogUnitsToPixels(this, 320, 260)));
        CenterWindow(this, owner);
        ok->setFocus();
    }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        // radios_ is filled by AddField in call order, hexadecimal before ASCII: plain text at 0
        // and 1, key at 2 and 3, cipher text at 4 and 5. Reordering those calls means reordering
        // this table.
        const struct {
            int text;
            QRadioButton* button;
        } views[] = {
            {text::kStrPlainHexView, radios_[0]},   {text::kStrPlainAsciiView, radios_[1]},
            {text::kStrKeyHexView, radios_[2]},     {text::kStrKeyAsciiView, radios_[3]},
            {text::kStrChiffreHexView, radios_[4]}, {text::kStrChiffreAsciiView, radios_[5]}};
        for (const auto& v : views) {
            // click() emits clicked, so a menu choice takes the same conversion path as the
            // button; setChecked would move the mark without converting the text.
            QAction* a = menu.addAction(S(v.text), v.button, &QRadioButton::click);
            a->setCheckable(true);
            a->setChecked(v.button->isChecked());
        }
        menu.addSeparator();
        menu.addAction(S(text::kStrDecryptAmp), this, [this] { Run(kDecrypt); });
        menu.addAction(S(text::kStrOk), this, &QDialog::accept);
        menu.addAction(S(text::kStrEncryptAmp), this, [this] { Run(kEncrypt); });
        menu.addSeparator();
        AddAboutAndHelp(menu);
        menu.exec(event->globalPos());
    }

  private:
    static constexpr int kEncrypt = 0, kDecrypt = 1;

    // Fills one grid row and moves `row` past it, so calls stack downwards in the order they are
    // made.
    void AddLabelled(QGridLayout* grid, int& row, int title, QWidget* edit) {
        auto* label = new QLabel(S(title), this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(edit, row++, 1, 1, 2);
    }

    // Takes two grid rows, the entry and its view buttons below. After the slot label in row 0,
    // plain text uses rows 1 and 2, the IV row 3, the key rows 4 and 5, and cipher text rows 6 and
    // 7.
    template <class OnView>
    void AddField(QGridLayout* grid, int& row, int title, QWidget* edit, bool hexView,
                  const char* name, OnView onView) {
        AddLabelled(grid, row, title, edit);
        auto* hex = new QRadioButton(S(text::kStrHexadecimal), this);
        auto* ascii = new QRadioButton(S(text::kStrAscii), this);
        hex->setObjectName(QString::fromLatin1(name) + QStringLiteral("Hex"));
        ascii->setObjectName(QString::fromLatin1(name) + QStringLiteral("Ascii"));
        // Each pair needs its own group: the radio buttons all end up under one parent, where
        // checking one would otherwise uncheck the buttons of the other fields.
        auto* views = new QButtonGroup(this);
        views->addButton(hex);
        views->addButton(ascii);
        (hexView ? hex : ascii)->setChecked(true);
        auto* line = new QHBoxLayout;
        line->addWidget(hex);
        line->addWidget(ascii);
        line->addStretch(1);
        grid->addLayout(line, row++, 1, 1, 2);
        connect(hex, &QRadioButton::clicked, this, [onView] { onView(true); });
        connect(ascii, &QRadioButton::clicked, this, [onView] { onView(false); });
        radios_.push_back(hex);
        radios_.push_back(ascii);
    }

    // Both buffers are handed to the cipher as strings it can write to, and the direction decides
    // which one is shown afterwards. Codes from 8 up go to bf1024, lower ones to des1024.
    void Run(int direction) {
        // Each string copies the digits while the temporary returned by Hex() is still alive;
        // keeping just the view would leave it dangling.
        std::string plain(plain_.Hex().view()), cipher(cipher_.Hex().view());
        const SecretString key = key_.Hex(), iv = iv_.Hex();
        const bool ok =
            code_ >= 8 ? bf1024(host_, plain, cipher, iv.view(), key.view(), code_, direction)
                       : des1024(host_, plain, cipher, iv.view(), key.view(), code_, direction);
        if (!ok)
            return; // the result field is shown as it was
        if (direction == kEncrypt)
            cipher_.Show(cipher);
        else
            plain_.Show(plain);
    }

    std::uint8_t code_;
    std::size_t n_;
    GuiHost host_;
    Field plain_{}, iv_{}, key_{}, cipher_{};
    std::vector<QRadioButton*> radios_;
};

} // namespace

QDialog* MakeTestVectorDialog(QWidget* owner, std::uint8_t cipherCode) {
    return new TestVectorDialog(owner, cipherCode);
}

// The dialog lives on the stack and exec() blocks until it closes, so the typed values go with it
// while the chosen views stay for the next run.
void RunTestVectors(QWidget* owner, std::uint8_t cipherCode) {
    TestVectorDialog dialog(owner, cipherCode);
    dialog.exec();
}

} // namespace vaultine::gui
