/*
 * Lets the user pick a key file and, by number, one of its keys, and hands that key back as
 * hexadecimal. SetFile() counts the keys and drops any earlier choice, and NumberChanged() reads
 * the key of the number typed; both end in ShowKey(), which fills the key view and decides whether
 * OK is enabled. `key` and chosen_ describe the same choice and must change together. After OK the
 * file becomes the key file of the current settings, with which the next dialog opens.
 */
#include "gui/widgets/key_file_key_dialog.h"

#include "core/config/app_state.h"
#include "core/config/key_file.h"
#include "core/io/hex_text.h"
#include "core/text/string_ids.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/key_dialogs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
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
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

// Apart from the key editor's flag of the same name: each is local to its file, so a switch here
// leaves the editor's view as it is.
bool hexView = true; // the key view lasts for the whole run of the program

class KeyFileKeyDialog : public Dialog {
  public:
    KeyFileKeyDialog(QWidget* owner, std::uint8_t code, std::size_t n)
        : Dialog(owner, 218), n_(n), host_(this), file_(new QLineEdit(this)),
          hash_(new QLineEdit(this)), count_(new QLabel(this)), number_(new QLineEdit(this)),
          view_(new QPlainTextEdit(this)), compute_(new QPushButton(S(text::kStrComputeAmp), this)),
          ok_(new QPushButton(S(text::kStrOk), this)) {
        setWindowTitle(
            S(code >= 1 && code <= 9 ? text::kStrSlotDesEcb + code - 1 : text::kStrSlotDesEcb));
        file_->setReadOnly(true);
        hash_->setReadOnly(true);
        view_->setReadOnly(true);
        view_->setTabChangesFocus(true);
        number_->setObjectName(QStringLiteral("number"));
        count_->setObjectName(QStringLiteral("count"));
        view_->setObjectName(QStringLiteral("key"));
        ok_->setObjectName(QStringLiteral("ok"));
        // Only limits what can be typed; whether the text is a usable number is decided in
        // NumberChanged().
        number_->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
        auto* browse = browse_ = new QPushButton(S(text::kStrBrowseAmp), this);
        auto* hexButton = hexButton_ = new QRadioButton(S(text::kStrHexadecimalAmp), this);
        auto* asciiButton = asciiButton_ = new QRadioButton(S(text::kStrAsciiAmp), this);
        auto* cancel = new QPushButton(S(text::kStrCancelAmp), this);
        (hexView ? hexButton : asciiButton)->setChecked(true);
        auto* group = new QGroupBox(S(text::kStrKeyFileGroup), this);
        auto* form = new QFormLayout(group);
        auto* fileRow = new QHBoxLayout;
        fileRow->addWidget(file_, 1);
        fileRow->addWidget(browse);
        form->addRow(S(text::kStrKeyFileLabel), fileRow);
        auto* hashRow = new QHBoxLayout;
        hashRow->addWidget(hash_, 1);
        hashRow->addWidget(compute_);
        form->addRow(S(text::kStrRipemdHash), hashRow);
        form->addRow(S(text::kStrNumberOfKeys), count_);
        form->addRow(S(text::kStrEnterKeyNumber), number_);
        form->addRow(view_);
        auto* views = new QHBoxLayout;
        views->addWidget(hexButton);
        views->addWidget(asciiButton);
        views->addStretch(1);
        form->addRow(views);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(ok_);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(group);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
        connect(browse, &QPushButton::clicked, this, &KeyFileKeyDialog::Browse);
        connect(compute_, &QPushButton::clicked, this, [this] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // A digest that cannot be had leaves the field empty. The wait cursor is stacked, so
            // each set needs its restore.
            hash_->setText(QString::fromStdString(KeyFileDigestText(path_).value_or("")));
            QApplication::restoreOverrideCursor();
        });
        // textEdited reports the user's typing only. With textChanged, the setText() and clear()
        // calls inside NumberChanged() would call it again.
        connect(number_, &QLineEdit::textEdited, this, &KeyFileKeyDialog::NumberChanged);
        connect(hexButton, &QRadioButton::clicked, this, [this] {
            hexView = true;
            ShowKey();
        });
        connect(asciiButton, &QRadioButton::clicked, this, [this] {
            hexView = false;
            ShowKey();
        });
        // Has to come after the widgets and the buttons are made, as it fills or enables nearly
        // all of them.
        SetFile(App().current.general.keyFile);
        resize(FitToScreen(this, DialogUnitsToPixels(this, 240, 160)));
    }

    SecretString key;  // the chosen key as hexadecimal, empty when none is chosen
    std::string path_; // the dialog's key file

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        // The entries press the buttons, so the menu and the buttons run the same code, and a
        // disabled button does nothing.
        menu.addAction(S(text::kStrBrowseAmp), browse_, &QPushButton::click);
        menu.addAction(S(text::kStrComputeHashAmp), compute_, &QPushButton::click)
            ->setEnabled(compute_->isEnabled());
        for (auto [title, button] : {std::pair{text::kStrHexViewAmp, hexButton_},
                                     std::pair{text::kStrAsciiViewAmp, asciiButton_}}) {
            QAction* a = menu.addAction(S(title), button, &QRadioButton::click);
            a->setCheckable(true);
            a->setChecked(button->isChecked());
        }
        menu.addSeparator();
        menu.addAction(S(text::kStrCancelAmp), this, &QDialog::reject);
        menu.addAction(S(text::kStrOk), ok_, &QPushButton::click)->setEnabled(ok_->isEnabled());
        menu.addSeparator();
        AddAboutAndHelp(menu);
        menu.exec(event->globalPos());
    }

  private:
    void SetFile(const std::string& path) {
        path_ = path;
        // Only the shown text is shortened; path_ and the tool tip keep the whole path.
        file_->setText(ElidePath(QString::fromStdString(path), 40));
        file_->setToolTip(QString::fromStdString(path));
        // The count depends on the key length: it is the number of keys of n_ bytes. No file
        // counts as 0 keys, which disables the number field and the digest button below.
        keys_ = path.empty() ? 0 : KeyFileKeyCount(path, n_);
        count_->setText(QString::number(keys_));
        hash_->clear();
        // A key of the previous file must not stay chosen, or OK would return it together with the
        // new path.
        chosen_ = 0;
        key.clear();
        number_->clear();
        number_->setEnabled(keys_ > 0);
        compute_->setEnabled(keys_ > 0);
        ShowKey();
    }
    void Browse() {
        const QString chosen = QFileDialog::getOpenFileName(
            this, S(text::kStrTitleDefaultKeyFile), QString::fromStdString(path_),
            FileDialogFilter(text::kStrFilterKeyFile));
        // An empty name means the file dialog was cancelled; the current file and choice stay.
        if (!chosen.isEmpty())
            SetFile(chosen.toStdString());
    }
    void NumberChanged(const QString& typed) {
        bool ok = false;
        const std::uint64_t k = typed.toULongLong(&ok);
        // An empty field, a text with a full stop and 0 all end the choice, as keys are numbered
        // from 1.
        if (!ok || k == 0) {
            chosen_ = 0;
            key.clear();
            number_->clear();
        } else if (k <= keys_ && k != chosen_) {
            // The old choice is replaced only once the new key has been read, so a failed read
            // leaves `key` and chosen_ matching.
            if (std::optional<SecretString> read = GetKeyFilePassword(host_, path_, k, n_)) {
                key = std::move(*read);
                chosen_ = k;
            }
        }
        // Puts back the number of the key in force after a refused one. With 50 keys and 5 chosen,
        // typing a 7 makes 57, which is too high, so the field returns to 5.
        if (chosen_ && number_->text() != QString::number(chosen_))
            number_->setText(QString::number(chosen_));
        ShowKey();
    }
    void ShowKey() {
        SecretString shown = key;
        // Pads a copy, so that `key` itself stays empty while nothing is chosen. With n = 4 the
        // hexadecimal view then shows 00000000 and the character view nothing.
        shown.resize(2 * n_, '0');
        view_->setPlainText(
            hexView ? QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()))
                    : KeyFieldText(shown.view(), n_));
        ok_->setEnabled(chosen_ != 0);
    }

    std::size_t n_;
    GuiHost host_;
    QLineEdit* file_;
    QLineEdit* hash_;
    QLabel* count_;
    QLineEdit* number_;
    QPlainTextEdit* view_;
    QPushButton* compute_;
    QPushButton* ok_;
    QPushButton* browse_ = nullptr;
    QRadioButton* hexButton_ = nullptr;
    QRadioButton* asciiButton_ = nullptr;
    std::uint64_t keys_ = 0;
    // Number of the key held in `key`, from 1 to keys_; 0 while none is chosen.
    std::uint64_t chosen_ = 0;
};

} // namespace

std::optional<SecretString> ChooseKeyFileKey(QWidget* owner, std::uint8_t cipherCode,
                                             std::size_t n) {
    KeyFileKeyDialog dialog(owner, cipherCode, n);
    // Leaving without a key changes no setting.
    if (dialog.exec() != QDialog::Accepted || dialog.key.empty())
        return std::nullopt;
    App().current.general.keyFile = dialog.path_;
    // `key` is a member of the local dialog, so without the move it would not be moved out by
    // itself.
    return std::move(dialog.key);
}

} // namespace vaultine::gui
