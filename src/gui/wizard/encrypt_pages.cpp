/*
 * Lets the user choose where encrypted output goes and then with which algorithm, key and options
 * the job runs. OutputPage checks and completes the output name or extension, stores it in the
 * application's current settings and opens EncryptKeyPage over the same session. That page edits
 * working copies of the algorithm, writes them back when it is left by Next or Back, puts key and
 * initial vector into the session and starts the job. OutputFileDialog serves OutputPage's Browse
 * and judges a folder by its free space. Settings are reached through Enc(), so a write there
 * outlives the page that made it.
 */
#include "gui/wizard/encrypt_pages.h"

#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/report.h"
#include "core/io/file_info.h"
#include "core/io/paths.h"
#include "core/text/string_ids.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"
#include "gui/widgets/cipher_menu.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/key_dialogs.h"
#include "gui/widgets/login_dialogs.h"
#include "gui/widgets/page_controls.h"
#include "gui/wizard/selection_page.h"
#include "gui/wizard/wizard_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <filesystem>

namespace vaultine::gui {

namespace {

// Returns a reference into the application state, not a copy: what a handler assigns through it is
// what the next reader of the current settings gets, even if the user then leaves the page with
// Back.
EncryptionSettings& Enc() {
    return App().current.encryption;
}

} // namespace

// --- Page 2 ---------------------------------------------------------------------------------

OutputPage::OutputPage(WizardSession& session, QWidget* owner)
    : WizardPage(session, owner, text::kStrEw2Caption, 21),
      view_(new ItemListView({{text::kStrColName, 220},
                              {text::kStrColModified, 110, false, ItemListView::Compare::Number},
                              {text::kStrColSize, 75, true, ItemListView::Compare::Number},
                              {text::kStrColType, 120}},
                             this)),
      single_(new QRadioButton(S(text::kStrSingleOutputRadio), this)),
      multiple_(new QRadioButton(S(text::kStrMultipleOutputRadio), this)),
      name_(new QLineEdit(this)), extension_(new QLineEdit(this)),
      browse_(new QPushButton(S(text::kStrBrowseW), this)),
      sfx_(new QCheckBox(S(text::kStrSelfExtractingBox), this)),
      sfxTarget_(SettingCombo(this, text::kStrComboSfxTarget, Enc().sfxTarget)) {
    view_->setObjectName(QStringLiteral("list"));
    single_->setObjectName(QStringLiteral("single"));
    multiple_->setObjectName(QStringLiteral("multiple"));
    name_->setObjectName(QStringLiteral("name"));
    extension_->setObjectName(QStringLiteral("extension"));
    browse_->setObjectName(QStringLiteral("browse"));
    sfx_->setObjectName(QStringLiteral("sfx"));
    sfxTarget_->setObjectName(QStringLiteral("sfxTarget"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a text field could open
    // the browse dialog.
    browse_->setAutoDefault(false);
    name_->setText(QString::fromStdString(Enc().archiveName));
    extension_->setText(QString::fromStdString(Enc().extensionName));
    (Enc().outputMode == 1 ? single_ : multiple_)->setChecked(true);
    sfx_->setChecked(Enc().convertToSfx != 0);

    body()->addWidget(view_, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(single_, 0, 0, 1, 2);
    grid->addWidget(name_, 1, 0);
    grid->addWidget(browse_, 1, 1);
    grid->addWidget(multiple_, 2, 0, 1, 2);
    grid->addWidget(extension_, 3, 0);
    // A self-extracting output carries the extractor of the system its reader runs.
    auto* sfxRow = new QHBoxLayout;
    sfxRow->addWidget(sfx_);
    sfxRow->addWidget(sfxTarget_);
    sfxRow->addStretch(1);
    grid->addLayout(sfxRow, 4, 0, 1, 2);
    body()->addLayout(grid);
    AddStatusLine();

    // The handlers are connected only after the stored states have been put into the controls.
    // Connected earlier, the one for multiple output would clear convertToSfx while the page is
    // still being built.
    connect(single_, &QRadioButton::toggled, this, [this](bool on) {
        // One click makes both radio buttons emit toggled, the one going off with false; only the
        // one going on may write the mode.
        if (!on)
            return;
        Enc().outputMode = 1;
        Refresh();
    });
    connect(multiple_, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        Enc().outputMode = 0;
        Enc().convertToSfx = 0;
        // If the box was ticked, this fires its own handler, which also disables the target combo.
        // If it was already clear no signal comes, so the setting is written directly above.
        sfx_->setChecked(false);
        Refresh();
    });
    connect(sfx_, &QCheckBox::toggled, this, [this](bool on) {
        Enc().convertToSfx = on ? 1 : 0;
        sfxTarget_->setEnabled(on);
    });
    // The handler has not run for the initial state, so the combo is matched to the box by hand
    // here, as Refresh below does for the fields.
    sfxTarget_->setEnabled(sfx_->isChecked());
    connect(browse_, &QPushButton::clicked, this, &OutputPage::Browse);
    connect(view_, &ItemListView::menuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        AddViewAndSortMenus(menu, *view_, FileSorts(true));
        menu.exec(at);
    });
    Refresh();
    // The fill runs from the event loop, after the constructor has returned, so the page can
    // appear before the list is complete. With the page as context object, the timer does nothing
    // if the page is destroyed first.
    QTimer::singleShot(50, this, &OutputPage::Fill);
}

// Of the two text fields only the one for the chosen mode is open to typing; the other keeps its
// text for a switch back.
void OutputPage::Refresh() {
    const bool single = single_->isChecked();
    name_->setEnabled(single);
    browse_->setEnabled(single);
    extension_->setEnabled(!single);
}

void OutputPage::Fill() {
    // The callback gives the fill a way to learn of an abort request, such as the one Back makes
    // on leaving the page.
    FillFromSelection(*view_, [] { return AbortRequested(); });
}

QString OutputPage::CompleteName(const QString& typed, const QString& extension, bool sfx) {
    // With start folder /home/u and extension abc, "x/../out" becomes /home/u/x/../out, then
    // /home/u/out, then /home/u/out.abc. "out.bin" keeps its own extension, and a self-extracting
    // "out" stays without one.
    std::filesystem::path p(typed.toStdString());
    if (p.is_relative())
        p = std::filesystem::path(App().startFolder) / p;
    // This works on the text alone: it removes "." and ".." parts without looking at the disk, so
    // the path need not exist yet and symbolic links are not followed.
    p = p.lexically_normal();
    QString name = QString::fromStdString(p.string());
    // The extension goes on a file name without one; a dot in a folder's name does not count.
    if (!sfx && !QFileInfo(name).fileName().contains(u'.'))
        name += u'.' + extension;
    return name;
}

void OutputPage::Browse() {
    OutputFileDialog dialog(this, session_.bytes, name_->text());
    // Cancelling leaves both the setting and the field as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString chosen = dialog.selectedFiles().front();
    // Applies the same dot rule as CompleteName, looking at the file name only. The dialog returns
    // a full path, so the start folder plays no part here.
    if (!QFileInfo(chosen).fileName().contains(u'.') && !sfx_->isChecked())
        chosen += u'.' + extension_->text();
    Enc().archiveName = chosen.toStdString();
    name_->setText(chosen);
}

// Saves both fields exactly as typed, without checking or completing them, so that going back
// loses nothing. Next is stricter and stores only the field of the chosen mode.
void OutputPage::StoreFields() {
    Enc().extensionName = extension_->text().toStdString();
    Enc().archiveName = name_->text().toStdString();
}

void OutputPage::Next() {
    if (busy())
        return;
    if (single_->isChecked()) {
        if (name_->text().trimmed().isEmpty()) {
            QMessageBox::information(this, S(text::kStrCaptionInfo), S(text::kStrEnterOutputName));
            name_->setFocus();
            return;
        }
        const QString name = CompleteName(name_->text(), extension_->text(), sfx_->isChecked());
        // PATH_MAX is a limit in bytes that includes the closing null, so the UTF-8 length is
        // measured and a name of exactly PATH_MAX bytes is already too long.
        if (name.toUtf8().size() >= PATH_MAX)
            return;
        // Setting and field take the completed name before the folder is checked, so they keep it
        // even if the user declines to create the folder. Pressing Next again then completes the
        // name to the same result.
        Enc().archiveName = name.toStdString();
        name_->setText(name);
        const QString folder = QFileInfo(name).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            if (!AskQuestion(this, S(text::kStrConfirmFolderCreation),
                             F(text::kStrAskCreateFolder, {folder.toStdString()})))
                return;
            // On failure the user stays on this page, since the key page would lead to a job with
            // nowhere to write.
            if (!Reported(session_.host, CreateSubDirs(name.toStdString())))
                return;
        }
    } else {
        if (extension_->text().trimmed().isEmpty()) {
            QMessageBox::information(this, S(text::kStrCaptionInfo), S(text::kStrEnterExtension));
            extension_->setFocus();
            return;
        }
        Enc().extensionName = extension_->text().toStdString();
    }
    // The next page lives on this function's stack, so nothing may keep a pointer to it once
    // Follow has returned.
    EncryptKeyPage next(session_, this);
    Follow(next);
}

void OutputPage::Back() {
    // The abort request comes first, so that a list fill still under way can stop before the page
    // closes with kBack as its result.
    RequestAbort();
    StoreFields();
    done(kBack);
}

void OutputPage::FillPageMenu(QMenu& menu) {
    // Uses the same condition as Refresh does for the button, so the menu offers no way to browse
    // while multiple output is chosen.
    menu.addAction(S(text::kStrBrowseW), this, &OutputPage::Browse)
        ->setEnabled(single_->isChecked());
    AddStripEntries(menu, *this, false);
}

// --- The save dialog's panel ----------------------------------------------------------------

OutputFileDialog::OutputFileDialog(QWidget* owner, std::uint64_t selectionBytes,
                                   const QString& start)
    : QFileDialog(owner, S(text::kStrTitleSelectVaultine), QString(),
                  FileDialogFilter(text::kStrFilterVaultine)),
      selection_(selectionBytes), freeText_(new QLabel(this)), light_(new QLabel(this)),
      fullPath_(new QLabel(this)) {
    setOption(QFileDialog::DontUseNativeDialog); // the panel lives inside the dialog
    // Picking an existing file raises no overwrite question here; the dialog only supplies a name.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    const QFileInfo info(start);
    // A folder that does not exist is not entered, but the file name is still offered, so the user
    // can save it elsewhere.
    if (!start.isEmpty()) {
        if (info.absoluteDir().exists())
            setDirectory(info.absolutePath());
        selectFile(info.fileName());
    }
    light_->setObjectName(QStringLiteral("light"));
    freeText_->setObjectName(QStringLiteral("free"));
    fullPath_->setObjectName(QStringLiteral("fullPath"));
    auto* panel = new QWidget(this);
    auto* form = new QGridLayout(panel);
    form->addWidget(new QLabel(S(text::kStrSelectionHas), panel), 0, 0);
    // Whole kilobytes, rounded down: 1500 bytes show as 1 KB and 1000 bytes as 0 KB.
    form->addWidget(new QLabel(QStringLiteral("%1 KB").arg(selection_ / 1024), panel), 0, 1);
    form->addWidget(new QLabel(S(text::kStrFreeSpace), panel), 1, 0);
    form->addWidget(freeText_, 1, 1);
    form->addWidget(light_, 0, 2, 2, 1);
    form->addWidget(new QLabel(S(text::kStrFullPath), panel), 2, 0);
    form->addWidget(fullPath_, 2, 1, 1, 2);
    // Qt's own file dialog lays itself out in a grid, and the panel goes in a new last row across
    // all columns. If the layout were of another kind the cast would give null and the panel would
    // not be placed.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, grid->rowCount(), 0, 1, -1);
    connect(this, &QFileDialog::directoryEntered, this, &OutputFileDialog::FolderChanged);
    // The signal reports folders the user enters later, so the starting folder is shown by a
    // direct call. Without it free_ would stay 0 and accept would refuse to save.
    FolderChanged(directory().absolutePath());
}

int OutputFileDialog::Light(std::uint64_t freeBytes, std::uint64_t selectionBytes) {
    // The added 1 keeps an empty selection from dividing by zero. For a selection of 100 bytes the
    // divisor is 101: 100 free bytes give 0, 200 give 1 and 300 give 2. Large ratios are capped
    // before the cast, so they cannot overflow the int.
    const std::uint64_t ratio = freeBytes / (selectionBytes + 1);
    return ratio >= 2 ? 2 : static_cast<int>(ratio);
}

void OutputFileDialog::FolderChanged(const QString& folder) {
    fullPath_->setText(folder);
    // An empty folder name counts as no space at all, which gives a red light and blocks saving.
    free_ = folder.isEmpty() ? 0 : GetFreeDiskSpace(folder.toStdString());
    freeText_->setText(F(text::kStrKbFree, {std::to_string(free_ / 1024)}));
    static const Qt::GlobalColor colours[] = {Qt::red, Qt::yellow, Qt::green};
    const int light = Light(free_, selection_);
    QPixmap dot(16, 16);
    // A new pixmap has undefined contents, so it is cleared first; otherwise stray pixels could
    // show around the circle.
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colours[light]);
    p.setPen(Qt::darkGray);
    p.drawEllipse(1, 1, 14, 14);
    light_->setPixmap(dot);
    light_->setProperty("light", light);
    // Only a free space of exactly 0 disables saving. A red light with some space left is a
    // warning, because the selection may still fit once compressed or split up by the user.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == tr("&Save") || b->text() == tr("Save"))
            b->setEnabled(free_ != 0);
}

void OutputFileDialog::accept() {
    // Checked here as well as on the button, because accept is the common way out of the dialog
    // however the user confirms.
    if (free_ == 0)
        return; // nowhere to write
    if (!selectedFiles().isEmpty())
        fullPath_->setText(selectedFiles().front());
    QFileDialog::accept();
}

// --- Page 3 ---------------------------------------------------------------------------------

QString EncryptKeyPage::TimeIv(int hour, int minute, int second, int day) {
    return F(text::kStrTimeIv, {hour, minute, second, day});
}

// Members are initialised in the order the class declares them: the working copies first, then the
// values at the last clearing, which are read from them, then the combos. The combos' callbacks
// use key_, which is set last, so they must not fire before the list is finished.
EncryptKeyPage::EncryptKeyPage(WizardSession& session, QWidget* owner)
    : WizardPage(session, owner, text::kStrEw3Caption, 22, Last::Yes), type_w(Enc().encryptionType),
      mode_w(Enc().encryptionMode), order_w(Enc().encryptionOrder), clearedType_(type_w),
      clearedMode_(mode_w), clearedOrder_(order_w),
      type_(SettingCombo(this, text::kStrComboEncryptionType, type_w, 4,
                         [this] { AlgorithmChanged(); })),
      mode_(SettingCombo(this, text::kStrComboEncryptionMode, mode_w, 0,
                         [this] { AlgorithmChanged(); })),
      order_(SettingCombo(this, text::kStrComboEncryptionOrder, order_w, 0,
                          [this] { AlgorithmChanged(); })),
      iv_(new QLineEdit(this)), passes_(PassesSpin(this, Enc().wipePasses)),
      wipe_(SettingCheck(this, text::kStrWipeInputOnSuccess, Enc().wipeOnSuccess, 0,
                         [this] { Refresh(); })),
      zeros_(SettingCheck(this, text::kStrLastPassZerosAmp, Enc().writeZerosAtLastPass)),
      confirm_(SettingCheck(this, text::kStrConfirmKeyRequired, Enc().confirmPassword)),
      logLevel_(SettingCombo(this, text::kStrComboLogLevel, Enc().loggingLevel)),
      compression_(SettingCombo(this, text::kStrComboCompression, Enc().compressionType)),
      threadLevel_(SettingCombo(this, text::kStrComboThreadLevel, Enc().threadLevel)),
      replace_(SettingCombo(this, text::kStrComboModeReplace, Enc().modeReplace)),
      key_(new KeyEntry(true, this)) {
    type_->setObjectName(QStringLiteral("type"));
    mode_->setObjectName(QStringLiteral("mode"));
    order_->setObjectName(QStringLiteral("order"));
    iv_->setObjectName(QStringLiteral("iv"));
    passes_->setObjectName(QStringLiteral("passes"));
    wipe_->setObjectName(QStringLiteral("wipe"));
    confirm_->setObjectName(QStringLiteral("confirm"));
    iv_->setMaxLength(16);
    const QDateTime now = QDateTime::currentDateTime();
    iv_->setText(
        TimeIv(now.time().hour(), now.time().minute(), now.time().second(), now.date().day()));
    QLineEdit* logFile = LogFileField(this);

    auto* algorithms = new QGroupBox(S(text::kStrAlgorithmsGroup), this);
    auto* a = new QFormLayout(algorithms);
    a->addRow(S(text::kStrEncryptionAlgorithmLabel), type_);
    a->addRow(S(text::kStrEncryptionModeLabel), mode_);
    a->addRow(S(text::kStrEncryptionOrderLabel), order_);
    a->addRow(S(text::kStrCbcInitVectorLabel), iv_);
    auto* options = new QFormLayout;
    options->setRowWrapPolicy(QFormLayout::WrapLongRows); // long labels go above their field
    options->addRow(S(text::kStrLogLevelLabel), logLevel_);
    options->addRow(logFile); // the whole width: the path is long
    options->addRow(S(text::kStrCompressionLabel), compression_);
    options->addRow(S(text::kStrThreadPriorityLabel), threadLevel_);
    options->addRow(S(text::kStrIfInputExists), replace_);
    auto* wipeRow = new QHBoxLayout;
    wipeRow->addWidget(wipe_);
    wipeRow->addWidget(passes_);
    wipeRow->addWidget(zeros_);
    wipeRow->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(algorithms);
    top->addLayout(options);
    body()->addLayout(top);
    body()->addLayout(wipeRow);
    body()->addWidget(confirm_);
    body()->addWidget(key_);
    body()->addStretch(1);
    AddStatusLine();
    ShowCounts(session.files, session.bytes);
    // Once a key has been edited the focus moves to the Next button, so that the user can go on
    // from the keyboard.
    connect(key_, &KeyEntry::edited, this, [this] { nextButton()->setFocus(); });
    // Sets the key entry's cipher and the enabled states for the stored algorithm, since no change
    // callback has done so yet. It comes before the focus goes to the key field.
    Refresh();
    key_->field()->setFocus();
}

void EncryptKeyPage::AlgorithmChanged() {
    // A key belongs to the algorithm it was entered for, so a real change discards it, while
    // choosing the same values again keeps it. Going from mode 0 to 1 clears the key, and going
    // back to 0 clears it once more instead of restoring it.
    if (type_w != clearedType_ || mode_w != clearedMode_ || order_w != clearedOrder_) {
        key_->Clear();
        clearedType_ = type_w;
        clearedMode_ = mode_w;
        clearedOrder_ = order_w;
    }
    Refresh();
}

void EncryptKeyPage::Refresh() {
    const bool wipe = wipe_->isChecked();
    passes_->setEnabled(wipe);
    zeros_->setEnabled(wipe);
    // The result may be null for a combination without a table row; the key entry then gets slot 0
    // and a key size of 0.
    const CipherRow* row = FindCipher(type_w, mode_w, order_w);
    const bool cipher = type_w != 0;
    mode_->setEnabled(cipher);
    // The order matters for type 2 only, and the initial vector only for mode 1 with a cipher
    // chosen. Disabled controls keep their values, so they return when the type or mode is
    // switched back.
    order_->setEnabled(type_w == 2);
    iv_->setEnabled(cipher && mode_w == 1);
    confirm_->setEnabled(cipher);
    key_->SetCipher(row ? row->slot : 0, cipher && row ? row->keyBytes : 0);
}

// Until this runs, the pass count and the three algorithm choices exist only in the page. Both
// Next and Back call it, and a page opened later starts from what it stored.
void EncryptKeyPage::StoreEnd() {
    Enc().wipePasses = static_cast<std::uint32_t>(passes_->value());
    Enc().encryptionType = type_w;
    Enc().encryptionMode = mode_w;
    Enc().encryptionOrder = order_w;
}

void EncryptKeyPage::Next() {
    StoreEnd();
    const std::size_t n = key_->length();
    const SecretString hex = key_->Hex();
    // Disabling the confirmation box does not untick it, so the type is tested too: with type 0
    // there is no key to confirm. A refused confirmation ends here, with the settings stored but
    // the session's key and vector unchanged.
    if (Enc().confirmPassword && type_w != 0 &&
        !ConfirmKey(this, key_->code(), n, hex.view(), true))
        return;
    session_.key = key_->Key();
    // Latin-1 gives one byte per character, so eight characters are at most eight bytes, which
    // bounds the copy below. UTF-8 could give more.
    const QByteArray iv = iv_->text().left(8).toLatin1();
    // Zeroing first means a short text is padded and does not keep the tail of an earlier vector:
    // "abc" gives 61 62 63 in hex, followed by zeros.
    session_.iv.fill(0);
    std::copy(iv.begin(), iv.end(), session_.iv.begin());
    // Comes last because the job works from the session, which must hold the key and vector by
    // now.
    RunJobAndEnd();
}

void EncryptKeyPage::Back() {
    StoreEnd();
    done(kBack);
}

void EncryptKeyPage::Login() {
    if (App().loggedIn)
        return;
    if (!LoginAndReload(session_.host, this))
        return;
    // A login reloads the settings, but this page works on its own copies. Without moving the
    // combos, StoreEnd would write the old algorithm over the reloaded one. A changed index also
    // clears the key through AlgorithmChanged.
    type_->setCurrentIndex(static_cast<int>(Enc().encryptionType));
    mode_->setCurrentIndex(static_cast<int>(Enc().encryptionMode));
    order_->setCurrentIndex(static_cast<int>(Enc().encryptionOrder));
    Refresh();
}

void EncryptKeyPage::FillPageMenu(QMenu& menu) {
    const bool cipher = type_w != 0;
    // Adds one ticked or unticked entry. Setting the tick does not run the action, because the
    // action hangs on the triggered signal, which setChecked does not emit.
    auto choice = [&menu](QMenu* into, int title, bool checked, auto&& act) {
        QAction* a = into->addAction(S(title), &menu, act);
        a->setCheckable(true);
        a->setChecked(checked);
        return a;
    };
    AddChoiceMenu(menu, text::kStrMenuLogging, logLevel_,
                  {text::kStrMenuLogNothing, text::kStrMenuSummaryOnly, text::kStrMenuFullStatus});
    QMenu* encryption = menu.addMenu(S(text::kStrMenuEncryption));
    choice(encryption, text::kStrMenuNone, type_w == 0, [this] { type_->setCurrentIndex(0); });
    AddCipherChoices(encryption, CipherMenuLayout::Flat, {type_w, mode_w, order_w},
                     [this](CipherChoice c) {
                         // The entries move the combos instead of writing settings, so the change
                         // takes the same path as a click in the page. Each index that changes
                         // runs AlgorithmChanged, so Refresh may briefly see a mixed combination
                         // and must cope with a missing row.
                         order_->setCurrentIndex(static_cast<int>(c.order));
                         mode_->setCurrentIndex(static_cast<int>(c.mode));
                         type_->setCurrentIndex(static_cast<int>(c.type));
                     });
    AddChoiceMenu(menu, text::kStrColCompression, compression_,
                  {text::kStrMenuNone, text::kStrZip});
    AddChoiceMenu(menu, text::kStrMenuThreading, threadLevel_,
                  {text::kStrMenuLowestPriority, text::kStrMenuNormalPriority,
                   text::kStrMenuHighestPriority});
    AddToggleEntry(menu, text::kStrMenuWipeOnSuccessAmp, wipe_);
    AddToggleEntry(menu, text::kStrMenuConfirmPasswordAmp, confirm_);
    AddChoiceMenu(menu, text::kStrMenuReplace, replace_,
                  {text::kStrMenuReplaceAsk, text::kStrMenuReplaceNever,
                   text::kStrMenuReplaceAlways, text::kStrMenuReplaceNewer,
                   text::kStrMenuReplaceOlder});
    QMenu* password = menu.addMenu(S(text::kStrMenuPassword));
    password->setEnabled(cipher);
    password->addAction(S(text::kStrHexAmp), key_, &KeyEntry::EditHex);
    // The default key and the default vector below are offered only after a login.
    password->addAction(S(text::kStrDefaultAmp), key_, &KeyEntry::UseDefault)
        ->setEnabled(App().loggedIn);
    QMenu* iv = menu.addMenu(S(text::kStrMenuInitVector));
    iv->setEnabled(cipher);
    iv->addAction(S(text::kStrDefault), this, [this] {
          // The cipher code is read when the entry is chosen, and it decides which of the two
          // stored vectors fills the field.
          const bool blowfish = key_->code() == kCodeBfCbc;
          const std::string& stored = App().current.passwords.keys[blowfish ? kKeyBfIv : kKeyDesIv];
          iv_->setText(KeyFieldText(stored, 8));
      })->setEnabled(App().loggedIn);
    iv->addAction(S(text::kStrHex), this, [this] {
        // The dialog edits a copy in hex that starts from the field's present text; the field
        // changes only if the dialog is accepted.
        SecretString hex = TypedKeyHex(iv_->text(), 8);
        if (EditKey(this, kCodeIv, 8, hex, true))
            iv_->setText(KeyFieldText(hex.view(), 8));
    });
    menu.addSeparator();
    AddStripEntries(menu, *this, true);
    menu.addAction(S(text::kStrLogin), this, &EncryptKeyPage::Login)->setEnabled(!App().loggedIn);
}

} // namespace vaultine::gui
