// The "&Key File" page of "Key File": the default key file with its number of keys and digest,
// and the creation of a new key file from any data file, with its progress dialog.
#include "core/config/app_state.h"
#include "core/config/key_file.h"
#include "core/host/abort_flag.h"
#include "core/text/string_ids.h"
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"
#include "gui/base/help_window.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/settings/settings_pages.h"
#include "gui/widgets/page_controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

constexpr int kHelpCreation = 205;

// "Key File Creation": runs the creation shortly after it shows, with the count of keys written
// and "&Abort", which stops it at its next thousand keys.
class KeyFileCreationDialog : public Dialog {
  public:
    // What the page hands over after its checks: `count` is at least 1, and `key` and `iv` are raw
    // bytes, not UTF-8 text like the two paths.
    struct Job {
        std::string keyFile, dataFile, key, iv;
        std::uint64_t count = 0;
    };

    KeyFileCreationDialog(QWidget* owner, Job job)
        : Dialog(owner, kHelpCreation), job_(std::move(job)), host_(this),
          created_(new QLabel(this)), progress_(new QProgressBar(this)),
          button_(new QPushButton(S(text::kStrAbortAmp), this)) {
        setWindowTitle(S(text::kStrKeyFileCreationCaption));
        setObjectName(QStringLiteral("keyFileCreation"));
        created_->setObjectName(QStringLiteral("created"));
        button_->setObjectName(QStringLiteral("abort"));
        auto* group = new QGroupBox(S(text::kStrNewKeyFileGroup), this);
        auto* g = new QGridLayout(group);
        auto* path = new QLabel(ElidePath(QString::fromStdString(job_.keyFile), 60), group);
        path->setToolTip(QString::fromStdString(job_.keyFile));
        g->addWidget(path, 0, 0, 1, 4);
        g->addWidget(new QLabel(S(text::kStrKeysCreated), group), 1, 0);
        g->addWidget(created_, 1, 1);
        g->addWidget(new QLabel(S(text::kStrOf), group), 1, 2);
        g->addWidget(new QLabel(QString::number(job_.count), group), 1, 3);
        g->setColumnStretch(3, 1);
        // Keeps the bar's maximum within 65535. 50000 keys give a scale of 1 and a maximum of
        // 50000; 1000000 keys give 1000000 / 65535 + 1 = 16 and a maximum of 62500. Create divides
        // the keys written by the same scale.
        scale_ = job_.count < 65536 ? 1 : job_.count / 65535 + 1;
        progress_->setRange(0, static_cast<int>(job_.count / scale_));
        progress_->setValue(0);
        g->addWidget(progress_, 2, 0, 1, 4);
        created_->setText(QStringLiteral("0"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(group);
        layout->addWidget(button_, 0, Qt::AlignHCenter);
        // One button with two roles, told apart by running_: it asks the creation to stop, or,
        // once that has ended, closes the dialog with the result.
        connect(button_, &QPushButton::clicked, this, [this] {
            if (running_)
                RequestAbort();
            else
                done(succeeded_ ? Accepted : Rejected);
        });
        setMinimumWidth(DialogUnitsToPixels(this, 220, 0).width());
        adjustSize();
        CenterWindow(this, owner);
        // The creation blocks, so it starts from a timer once exec has shown the window. Called
        // from here directly, its accept would come before exec and be lost. If the dialog is
        // closed and destroyed sooner, the timer does not fire.
        QTimer::singleShot(50, this, &KeyFileCreationDialog::Create);
    }

    // Esc and the close box while the creation runs ask it to stop, as "&Abort" does.
    void reject() override {
        // Only leaves a request. Create is still at work on this object and decides how the dialog
        // goes on when CreateKeyFile returns.
        if (running_) {
            RequestAbort();
            return;
        }
        QDialog::reject();
    }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(S(text::kStrAbort), this, [this] { reject(); })->setEnabled(running_);
        AddAboutAndHelp(menu);
        menu.exec(event->globalPos());
    }

  private:
    void Create() {
        // The request is a flag outside this dialog. It is cleared before the start so that an old
        // one does not stop this creation, and again at the end so that this one does not reach
        // later work.
        ClearAbortRequest();
        running_ = true;
        // The file dialog asked before an existing key file is replaced.
        succeeded_ =
            CreateKeyFile(host_, job_.keyFile, job_.dataFile, job_.key, job_.iv, job_.count,
                          KeyFileTarget::Replace, [this](std::uint64_t written) {
                              created_->setText(QString::number(written));
                              progress_->setValue(static_cast<int>(written / scale_));
                              // Without this the window would not repaint and a click on Abort
                              // would not arrive. running_ is already true here, so the click
                              // becomes a request and does not close the dialog.
                              QApplication::processEvents();
                          });
        running_ = false;
        ClearAbortRequest();
        if (succeeded_) {
            // Ends exec with Accepted, the sign for the page to take the new file as the default
            // key file.
            accept();
            return;
        }
        // After a failure (already shown) or an abort the dialog waits for "OK". A failure
        // closes with 0 too: there is no new key file to take.
        button_->setText(S(text::kStrOk));
        button_->setFocus();
    }

    Job job_;
    GuiHost host_;
    QLabel* created_;
    QProgressBar* progress_;
    QPushButton* button_;
    std::uint64_t scale_ = 1;
    bool running_ = false;
    bool succeeded_ = false;
};

// The creation fields keep what was typed for the whole run of the program.
struct CreationFields {
    QString keyFile, dataFile, key, iv, count = QStringLiteral("50000");
};
// A single copy made at first use. Pages are filled from it when they are built and write back
// through Remember, so the fields outlast the settings window but not the program.
CreationFields& Remembered() {
    static CreationFields fields;
    return fields;
}

// The upper group shows the default key file of the working settings, the lower one creates a new
// file. Both BrowseCurrent and a successful Create change only working().general.keyFile and then
// call Refresh, which brings the upper group up to date. The fields for the creation are no
// settings: they live in Remembered.
class KeyFilePage : public SettingsPage {
  public:
    KeyFilePage(const PageTable& table, QWidget* parent)
        : SettingsPage(table, parent), current_(new QLineEdit(this)), keys_(new QLabel(this)),
          hash_(new QLineEdit(this)), newFile_(new QLineEdit(this)), dataFile_(new QLineEdit(this)),
          key_(new QLineEdit(this)), iv_(new QLineEdit(this)), count_(new QLineEdit(this)) {
        current_->setObjectName(QStringLiteral("current"));
        keys_->setObjectName(QStringLiteral("keys"));
        hash_->setObjectName(QStringLiteral("hash"));
        newFile_->setObjectName(QStringLiteral("newFile"));
        dataFile_->setObjectName(QStringLiteral("dataFile"));
        key_->setObjectName(QStringLiteral("generatorKey"));
        iv_->setObjectName(QStringLiteral("generatorIv"));
        count_->setObjectName(QStringLiteral("count"));
        current_->setReadOnly(true);
        hash_->setReadOnly(true);
        for (QLineEdit* path : {newFile_, dataFile_})
            path->setMaxLength(259);
        key_->setEchoMode(QLineEdit::Password);
        // Create turns these two fields into one byte per character, so the limits of 24 and 8
        // characters are also limits in bytes.
        key_->setMaxLength(24);
        iv_->setMaxLength(8);
        count_->setMaxLength(9);
        // Lets only digits be typed, but also an empty field, and says nothing of zero or of the
        // largest count; Create tests for these.
        count_->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));

        auto* current = new QGroupBox(S(text::kStrCurrentGroup), this);
        auto* c = new QGridLayout(current);
        c->addWidget(current_, 0, 0, 1, 2);
        c->addWidget(Button(text::kStrBrowse, "browseCurrent", [this] { BrowseCurrent(); }), 0, 2);
        c->addWidget(new QLabel(S(text::kStrNumberOfKeys), current), 1, 0);
        c->addWidget(keys_, 1, 1);
        auto* hashLabel = new QLabel(S(text::kStrRipemdHash), current);
        hashLabel->setBuddy(hash_);
        c->addWidget(hashLabel, 2, 0);
        c->addWidget(hash_, 2, 1);
        // Kept in a member, unlike the other buttons, because Refresh turns it on and off. Refresh
        // does not test it for null, so the button must exist before Refresh first runs.
        compute_ = Button(text::kStrCompute, "compute", [this] { Compute(); });
        c->addWidget(compute_, 2, 2);
        c->setColumnStretch(1, 1);

        auto* fresh = new QGroupBox(S(text::kStrNewGroup), this);
        auto* n = new QGridLayout(fresh);
        n->addWidget(newFile_, 0, 0, 1, 2);
        n->addWidget(Button(text::kStrBrowse, "browseNew", [this] { BrowseNew(); }), 0, 2);
        int row = 1;
        // Puts a label and its field in the next row and moves `row` on. It starts at 1 for the
        // data file, whose Browse button is therefore fixed in row 1, and after four calls stands
        // at 5, where Create goes.
        const auto labelled = [&](int title, QLineEdit* field) {
            auto* label = new QLabel(S(title), fresh);
            label->setBuddy(field);
            n->addWidget(label, row, 0);
            n->addWidget(field, row++, 1);
        };
        labelled(text::kStrDataFile, dataFile_);
        n->addWidget(Button(text::kStrBrowse, "browseData", [this] { BrowseData(); }), 1, 2);
        labelled(text::kStrKeyLabel, key_);
        labelled(text::kStrInitVector, iv_);
        labelled(text::kStrNumberOfKeys, count_);
        n->addWidget(Button(text::kStrCreate, "create", [this] { Create(); }), row, 2);
        n->setColumnStretch(1, 1);
        grid()->addWidget(current, NextRow(), 0, 1, 3);
        grid()->addWidget(fresh, NextRow(), 0, 1, 3);

        // Filling in a remembered name does not fill confirmedNew_, so if that file exists by now,
        // Create asks before replacing it.
        const CreationFields& r = Remembered();
        newFile_->setText(r.keyFile);
        dataFile_->setText(r.dataFile);
        key_->setText(r.key);
        iv_->setText(r.iv);
        count_->setText(r.count);
    }

    // Leaving and saving both store the fields first, so neither way out of the page loses what
    // was typed.
    void Leave() override {
        Remember();
        SettingsPage::Leave();
    }
    bool Save(GuiHost& host) override {
        Remember();
        return SettingsPage::Save(host);
    }
    void FillMenu(QMenu& menu) override {
        // The menu is built from the page's own buttons, with their text and state, so a new
        // button appears in it by itself. The action clicks the button and so takes the same path.
        for (QPushButton* b : findChildren<QPushButton*>())
            menu.addAction(b->text(), b, &QPushButton::click)->setEnabled(b->isEnabled());
    }

  protected:
    void Refresh() override {
        const std::string& file = working().general.keyFile;
        current_->setText(QString::fromStdString(file));
        // An empty name is not looked up and counts as 0 keys, which also turns Compute off.
        const std::uint64_t keys = file.empty() ? 0 : KeyFileKeyCount(file, 8);
        keys_->setText(QString::number(keys));
        // The digest shown may belong to another file or an older content. It is not worked out
        // here but only when Compute is pressed.
        hash_->clear();
        compute_->setEnabled(keys > 0);
    }

  private:
    template <class Action> QPushButton* Button(int title, const char* name, Action action) {
        auto* b = new QPushButton(S(title), this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter in a field of the page from pressing one of these buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    }

    void Remember() {
        CreationFields& r = Remembered();
        r.keyFile = newFile_->text();
        r.dataFile = dataFile_->text();
        r.key = key_->text();
        r.iv = iv_->text();
        r.count = count_->text();
    }

    void BrowseCurrent() {
        const QString chosen =
            QFileDialog::getOpenFileName(this, S(text::kStrTitleDefaultKeyFile), current_->text(),
                                         FileDialogFilter(text::kStrFilterKeyFile));
        // A file without one whole key is no key file.
        if (chosen.isEmpty() || KeyFileKeyCount(chosen.toStdString(), 8) == 0)
            return;
        working().general.keyFile = chosen.toStdString();
        Refresh();
    }

    void BrowseNew() {
        QFileDialog dialog(this, S(text::kStrTitleNewKeyFile), newFile_->text(),
                           FileDialogFilter(text::kStrFilterKeyFile));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("key"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            newFile_->setText(dialog.selectedFiles().front());
            // Remembers the exact text that was confirmed. Create compares it with the field, so a
            // name edited afterwards counts as a new one and is asked about if it exists.
            confirmedNew_ = newFile_->text(); // the dialog asked before an existing file
        }
    }

    void BrowseData() {
        const QString chosen =
            QFileDialog::getOpenFileName(this, S(text::kStrTitleKeyDataFile), dataFile_->text(),
                                         FileDialogFilter(text::kStrFilterAllFiles));
        if (!chosen.isEmpty())
            dataFile_->setText(chosen);
    }

    void Compute() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // When no digest can be made the field is left empty.
        hash_->setText(
            QString::fromStdString(KeyFileDigestText(working().general.keyFile).value_or("")));
        QApplication::restoreOverrideCursor();
    }

    // The focus is set after the message has been closed, so the user lands in the field to
    // correct. It returns nothing, which lets Create write `return Refuse(...)`.
    void Refuse(QLineEdit* field, int message) {
        QMessageBox::information(this, QStringLiteral("OnCreate()"), S(message));
        field->setFocus();
    }

    void Create() {
        if (newFile_->text().isEmpty())
            return Refuse(newFile_, text::kStrTitleNewKeyFile);
        bool number = false;
        // An empty field fails the conversion and "000" gives 0; both are refused as invalid.
        const qlonglong count = count_->text().trimmed().toLongLong(&number);
        if (!number || count == 0)
            return Refuse(count_, text::kErrKeyCountInvalid);
        // The sign is tested first, so the cast to unsigned only sees counts that are not
        // negative.
        if (count < 0 || static_cast<std::uint64_t>(count) > kMaxKeyFileKeys)
            return Refuse(count_, text::kErrKeyCountTooLarge);
        // A name typed over an existing key file is asked about as the file dialog asks (a
        // read-only one is refused by the creation itself).
        const QString target = newFile_->text();
        // Three things must come together for a question: the name is not the confirmed one, the
        // file exists, and only then is the user asked. Answering no leaves the fields as they
        // are.
        if (target != confirmedNew_ && QFileInfo::exists(target) &&
            !AskQuestion(this, S(text::kStrTitleNewKeyFile),
                         F(text::kStrReplaceKeyFileAsk, {target.toStdString()}), false))
            return;
        Remember();
        // The generator's key and IV are text bytes, one byte per character.
        KeyFileCreationDialog::Job job{
            newFile_->text().toStdString(), dataFile_->text().toStdString(),
            key_->text().toLatin1().toStdString(), iv_->text().toLatin1().toStdString(),
            static_cast<std::uint64_t>(count)};
        // The dialog works on its own copy of `job`, so job.keyFile is still there for the lines
        // below.
        KeyFileCreationDialog dialog(this, job);
        if (dialog.exec() == QDialog::Accepted) {
            // Only a complete creation gets here; after a failure or an abort the old default
            // stays. The new file goes into the working settings, and Refresh shows its number of
            // keys.
            working().general.keyFile = job.keyFile;
            Refresh();
        }
    }

    QLineEdit* current_;
    QLabel* keys_;
    QLineEdit* hash_;
    QPushButton* compute_ = nullptr;
    QLineEdit* newFile_;
    QString confirmedNew_; // the name whose replacement the file dialog confirmed
    QLineEdit* dataFile_;
    QLineEdit* key_;
    QLineEdit* iv_;
    QLineEdit* count_;
};

} // namespace

// The class is private to this file, so the page is handed out as its base. With a parent, Qt
// deletes it together with that parent.
SettingsPage* MakeKeyFilePage(const PageTable& table, QWidget* parent) {
    return new KeyFilePage(table, parent);
}

} // namespace vaultine::gui
