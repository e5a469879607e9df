/*
 * Two wizard pages that lead from a set of containers to the running decryption. The first lists
 * the entries into a plan kept in the session, lets the user thin them out and choose how folders
 * are restored, and settles the output folder. The second shows the algorithm read from the
 * entries, takes the key, stores it in the session and starts the job. The pages share the
 * session's plan, host and key, while the user's choices go into the application's current
 * decryption settings. The plan has to exist and hold a chosen entry before the first page lets
 * the user go on.
 */
#include "gui/wizard/decrypt_pages.h"

#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/container/output_groups.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/report.h"
#include "core/io/file_info.h"
#include "core/text/string_ids.h"
#include "gui/base/gui_host.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/key_dialogs.h"
#include "gui/widgets/login_dialogs.h"
#include "gui/widgets/page_controls.h"
#include "gui/wizard/contents_viewer.h"
#include "gui/wizard/wizard_session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

// Returns a reference into the application's state, so a write through it changes the current
// settings at once.
DecryptionSettings& Dec() {
    return App().current.decryption;
}

} // namespace

// --- Page 2 ---------------------------------------------------------------------------------

EntriesPage::EntriesPage(WizardSession& session, QWidget* owner)
    : WizardPage(session, owner, text::kStrDw2Caption, 31), view_(NewEntryListView(this, false)),
      folder_(new QLineEdit(QString::fromStdString(Dec().outputFolder), this)),
      browse_(new QPushButton(S(text::kStrBrowseW), this)),
      restore_(SettingCombo(this, text::kStrComboCreateFolder, Dec().createFolder, 0,
                            [this] { RestoreChanged(); })),
      overwrite_(SettingCombo(this, text::kStrComboModeOverWriteDec, Dec().modeOverwrite)),
      fileTime_(SettingCombo(this, text::kStrComboRestoreFileTime, Dec().restoreFileTime)) {
    view_->setObjectName(QStringLiteral("list"));
    overwrite_->setObjectName(QStringLiteral("overwrite"));
    fileTime_->setObjectName(QStringLiteral("fileTime"));
    folder_->setObjectName(QStringLiteral("folder"));
    browse_->setObjectName(QStringLiteral("browse"));
    restore_->setObjectName(QStringLiteral("restore"));
    // Push buttons in a dialog are auto-default, so Enter could press "Browse"; this keeps it from
    // doing that.
    browse_->setAutoDefault(false);
    // Remembers the folder mode that the rows show, for RestoreChanged to compare with.
    shownRestore_ = Dec().createFolder;
    auto* folderRow = new QHBoxLayout;
    auto* folderLabel = new QLabel(S(text::kStrOutputFolderLabel), this);
    folderLabel->setBuddy(folder_);
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);
    body()->addLayout(folderRow);
    auto* choices = new QFormLayout;
    choices->addRow(S(text::kStrRestorePathFolder), restore_);
    choices->addRow(S(text::kStrOverwriteExistingFiles), overwrite_);
    choices->addRow(S(text::kStrFileTimeLabel), fileTime_);
    body()->addLayout(choices);
    body()->addWidget(view_, 1);
    AddStatusLine();
    connect(browse_, &QPushButton::clicked, this, &EntriesPage::Browse);
    // The Delete key is ignored during a listing because the plan is still being made then.
    connect(view_, &ItemListView::deleteKey, this, [this] {
        if (!busy())
            DeleteMarked();
    });
    connect(view_, &ItemListView::menuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QMenu* remove = menu.addMenu(S(text::kStrMenuDeleteFromList));
        // "Marked" needs at least one marked row and "not marked" at least one unmarked: with 5
        // rows and all 5 marked, the first is enabled and the second is not.
        remove->addAction(S(text::kStrMenuMarked), this, &EntriesPage::DeleteMarked)
            ->setEnabled(!busy() && view_->selectedCount() > 0);
        remove->addAction(S(text::kStrMenuNotMarked), this, &EntriesPage::DeleteNotMarked)
            ->setEnabled(!busy() && view_->selectedCount() < view_->rowCount());
        AddViewAndSortMenus(menu, *view_, EntrySorts());
        menu.exec(at);
    });
    // Gives the buttons and the folder field their first state, before the listing starts.
    BusyChanged();
    // The listing waits for the event loop, so the page can appear before the work begins.
    QTimer::singleShot(50, this, &EntriesPage::List);
}

// Depends on the busy state, the folder mode and the number of chosen entries, so it also has to
// run when one of the latter two changes; RestoreChanged and Remove call it for that. With
// complete paths the output folder plays no part, as Next skips its check, so the field and
// "Browse" are disabled.
void EntriesPage::BusyChanged() {
    const bool complete = Dec().createFolder == kRestoreComplete;
    folder_->setEnabled(!complete);
    browse_->setEnabled(!complete && !busy());
    cancelButton()->setEnabled(!busy());
    backButton()->setEnabled(!busy());
    nextButton()->setEnabled(!busy() && session_.plan && session_.plan->chosen > 0);
}

void EntriesPage::List() {
    SetBusy(true);
    // The old plan is freed before the new one is built, so the two are not held in memory
    // together.
    session_.plan.reset();
    // The listing tells its progress as run texts; the rows are the plan's own headers, so the
    // plan makes no entry list of its own.
    const QMetaObject::Connection progress = connect(
        &session_.host, &GuiHost::runTextChanged, this, [this](int which, const QString& text) {
            if (which == static_cast<int>(RunText::FilesLeft))
                filesText_->setText(text);
            else if (which == static_cast<int>(RunText::BytesLeft))
                bytesText_->setText(text);
        });
    const QMetaObject::Connection bar = ShowListingOn(session_.host, this->progress());
    session_.plan =
        PlanDecryption(session_.host, session_.containers, Dec().createFolder, {}, {}, false);
    // The host belongs to the session and is used again by the key page, while this page still
    // exists beneath it. Connections left in place would let the later job's progress write into
    // this page's labels.
    disconnect(progress);
    disconnect(bar);
    this->progress()->setRange(0, 1);
    this->progress()->setValue(0);
    // A stop asked for during the listing has been dealt with by now and must not carry over into
    // the next job.
    ClearAbortRequest();
    // The mode can change while the listing runs. RestoreChanged finds no plan then and just notes
    // the new mode, so it is applied here before the rows are built.
    if (session_.plan)
        SetPlanRestoreMode(*session_.plan, Dec().createFolder);
    Rebuild();
    // Follows the making of the plan, because the state of "Next" depends on the number of chosen
    // entries. The focus calls come after it, as a disabled button cannot take the focus.
    SetBusy(false);
    view_->FocusFirstRow();
    nextButton()->setFocus();
}

// Builds all rows anew from the plan and counts the totals on the way. The offset says where the
// shown part of a name begins: for "a/b/c.txt" an offset of 4 shows "c.txt". Without a plan the
// list is empty and both totals are 0.
void EntriesPage::Rebuild() {
    view_->Clear();
    std::uint64_t files = 0, bytes = 0;
    if (session_.plan)
        ForEachChosenEntry(*session_.plan, [&](const EntryHeader& e, std::int32_t offset) {
            AddEntryRow(*view_, e, offset);
            bytes += e.originalSize;
            ++files;
        });
    view_->ShowAdded();
    filesText_->setText(F(text::kStrCompleted, {files}));
    bytesText_->setText(F(text::kStrBytes, {std::to_string(bytes)}));
}

void EntriesPage::RestoreChanged() {
    // Choosing the same mode again must not rebuild the list, which would lose the marks.
    if (Dec().createFolder == shownRestore_)
        return;
    shownRestore_ = Dec().createFolder;
    if (session_.plan) {
        SetPlanRestoreMode(*session_.plan, Dec().createFolder);
        Rebuild();
    }
    // Needed even without a plan, since the mode alone decides whether the folder field is
    // enabled.
    BusyChanged();
}

// The planned number of bytes goes along to the folder dialog, or 0 when there is no plan. If the
// dialog is cancelled, both the field and the setting stay as they were.
void EntriesPage::Browse() {
    if (std::optional<QString> chosen =
            BrowseOutputFolder(this, S(text::kStrTitleDecOutputFolder), folder_->text(),
                               session_.plan ? session_.plan->totals.bytes : 0)) {
        folder_->setText(*chosen);
        Dec().outputFolder = chosen->toStdString();
    }
}

// Takes entries out of the list and the plan together, so the two stay in step. The counts are
// then read back from the plan, and BusyChanged disables "Next" once the last entry is gone.
void EntriesPage::Remove(const std::vector<ItemRow>& rows) {
    if (!session_.plan)
        return;
    // The rows go first (they show the entries), then the entries leave the plan.
    std::vector<const EntryHeader*> entries;
    // Rows that carry no entry have nothing to remove from the plan and are passed over.
    for (const ItemRow& row : rows)
        if (row.entry())
            entries.push_back(row.entry());
    view_->RemoveEntries(entries);
    for (const EntryHeader* entry : entries)
        RemovePlannedEntry(*session_.plan, *entry);
    ShowCounts(session_.plan->chosen, session_.plan->totals.bytes);
    BusyChanged();
}

void EntriesPage::DeleteMarked() {
    Remove(view_->rows(true));
}

void EntriesPage::DeleteNotMarked() {
    Remove(view_->rows(false));
}

void EntriesPage::Next() {
    // The same conditions enable the button in BusyChanged; repeated here, they hold for a call
    // that comes another way as well.
    if (busy() || !session_.plan || session_.plan->chosen == 0)
        return;
    SetPlanRestoreMode(*session_.plan, Dec().createFolder);
    const QString folder = folder_->text();
    Dec().outputFolder = folder.toStdString();
    // isDir is also false for an existing plain file, so that case asks too. A "no" to the
    // question or a failed creation leaves the user on this page with the typed folder still in
    // the field.
    if (Dec().createFolder != kRestoreComplete && !QFileInfo(folder).isDir()) {
        if (!AskQuestion(this, S(text::kStrConfirmFolderCreation),
                         F(text::kStrAskCreateFolder, {folder.toStdString()})))
            return;
        // The added slash makes the last part a folder of the path as well: "/home/out" is passed
        // as "/home/out/".
        if (!Reported(session_.host, CreateSubDirs((folder + u'/').toStdString())))
            return;
    }
    // The key page lives on the stack with this page as its owner, so Follow must be finished with
    // it before Next returns.
    DecryptKeyPage next(session_, this);
    Follow(next);
}

// Ignored during a listing, because List is still on the stack and goes on to use this page's
// widgets.
void EntriesPage::Back() {
    if (!busy())
        done(kBack);
}

// During a listing this requests a stop and leaves the page open; List then clears the request and
// shows whatever plan it got.
void EntriesPage::Cancel() {
    if (busy())
        RequestAbort();
    else
        done(kCancelled);
}

void EntriesPage::FillPageMenu(QMenu& menu) {
    const std::pair<int, std::uint32_t> modes[] = {{text::kStrMenuMinimalFolders, 0},
                                                   {text::kStrMenuMaximalFolders, 1},
                                                   {text::kStrMenuNoFolders, 2},
                                                   {text::kStrMenuCompleteFolders, 3}};
    // Each entry moves the combo box and does not touch the setting itself, so a choice made here
    // takes the same way through RestoreChanged as one made in the box. The mode number doubles as
    // the box's index, so the box's texts must keep this order.
    for (const auto& [title, mode] : modes) {
        QAction* a =
            menu.addAction(S(title), this, [this, m = mode] { restore_->setCurrentIndex(int(m)); });
        a->setCheckable(true);
        a->setChecked(Dec().createFolder == mode);
    }
    AddChoiceMenu(menu, text::kStrMenuOnFileExistence, overwrite_,
                  {text::kStrMenuOverwriteAsk, text::kStrMenuOverwriteNever,
                   text::kStrMenuOverwriteAlways, text::kStrMenuOverwriteNewer,
                   text::kStrMenuOverwriteOlder});
    AddChoiceMenu(menu, text::kStrMenuFileTime, fileTime_,
                  {text::kStrMenuRetainOriginal, text::kStrMenuSetToCurrent});
    // Follows the button's state, so the entry is disabled with complete paths and during a
    // listing.
    menu.addAction(S(text::kStrMenuBrowseForFolder), this, &EntriesPage::Browse)
        ->setEnabled(browse_->isEnabled());
    menu.addSeparator();
    AddStripEntries(menu, *this, false);
}

// --- Page 3 ---------------------------------------------------------------------------------

DecryptKeyPage::DecryptKeyPage(WizardSession& session, QWidget* owner)
    : WizardPage(session, owner, text::kStrDw3Caption, 32, Last::Yes), type_(new QComboBox(this)),
      passes_(PassesSpin(this, Dec().wipePasses)),
      wipe_(SettingCheck(this, text::kStrWipeOrgFiles, Dec().wipeOnSuccess, 0,
                         [this] { Refresh(); })),
      zeros_(SettingCheck(this, text::kStrLastPassZeros, Dec().writeZerosAtLastPass)),
      confirm_(SettingCheck(this, text::kStrConfirmKeyRequired, Dec().confirmPassword)),
      logLevel_(SettingCombo(this, text::kStrComboLogLevel, Dec().loggingLevel)),
      threadLevel_(SettingCombo(this, text::kStrComboThreadLevel, Dec().threadLevel)),
      attributes_{SettingCheck(this, text::kStrRestoreReadOnlyBox, Dec().restoreAttributes, 1),
                  SettingCheck(this, text::kStrRestoreHiddenBox, Dec().restoreAttributes, 2),
                  SettingCheck(this, text::kStrRestoreSystemBox, Dec().restoreAttributes, 4)},
      key_(new KeyEntry(false, this)) {
    // The algorithm of the last entry the listing read.
    if (session.plan && !session.plan->files.empty() &&
        !session.plan->files.back().entries.empty()) {
        // One header stands for the whole plan on this page. When there is no entry to read, the
        // four fields are left as they were initialised.
        const EntryHeader& h = session.plan->files.back().entries.back().header;
        entryType_ = h.encryptionType;
        entryMode_ = h.encryptionMode;
        entryOrder_ = h.encryptionOrder;
        entryCompression_ = h.compressionType;
    }
    type_->setObjectName(QStringLiteral("type"));
    passes_->setObjectName(QStringLiteral("passes"));
    type_->addItems(Parts(text::kStrComboEncryptionType));
    type_->setCurrentIndex(static_cast<int>(entryType_));
    // Builds a box that merely displays a value: the algorithm is fixed by what the containers
    // hold, so the user cannot change it here. The page is the parent and owns the box.
    auto disabledCombo = [this](int parts, std::uint32_t index) {
        auto* combo = new QComboBox(this);
        combo->addItems(Parts(parts));
        combo->setCurrentIndex(static_cast<int>(index));
        combo->setEnabled(false);
        return combo;
    };
    type_->setEnabled(false);
    auto* iv = new QLineEdit(S(text::kStrHiddenIv), this);
    iv->setEnabled(false);
    auto* algorithms = new QGroupBox(S(text::kStrAlgorithmsGroup), this);
    auto* a = new QFormLayout(algorithms);
    a->addRow(S(text::kStrEncryptionAlgorithmLabel), type_);
    a->addRow(S(text::kStrEncryptionModeLabel),
              disabledCombo(text::kStrComboEncryptionMode, entryMode_));
    a->addRow(S(text::kStrEncryptionOrderLabel),
              disabledCombo(text::kStrComboEncryptionOrder, entryOrder_));
    a->addRow(S(text::kStrCompressionLabel),
              disabledCombo(text::kStrComboCompression, entryCompression_));
    a->addRow(S(text::kStrCbcInitVectorLabel), iv);
    QLineEdit* logFile = LogFileField(this);
    auto* options = new QFormLayout;
    options->setRowWrapPolicy(QFormLayout::WrapLongRows); // long labels go above their field
    options->addRow(S(text::kStrLogLevelLabel), logLevel_);
    options->addRow(logFile); // the whole width: the path is long
    options->addRow(S(text::kStrThreadPriorityLabel), threadLevel_);
    auto* top = new QHBoxLayout;
    top->addWidget(algorithms);
    top->addLayout(options);
    body()->addLayout(top);
    auto* wipeRow = new QHBoxLayout;
    wipeRow->addWidget(wipe_);
    wipeRow->addWidget(passes_);
    wipeRow->addWidget(zeros_);
    wipeRow->addStretch(1);
    body()->addLayout(wipeRow);
    body()->addWidget(confirm_);
    auto* attributes = new QHBoxLayout;
    // The boxes share one setting, with a bit for each: 1 for read-only, 2 for hidden and 4 for
    // system. Read-only and system together make 5.
    for (QCheckBox* box : attributes_)
        attributes->addWidget(box);
    body()->addLayout(attributes);
    body()->addWidget(key_);
    body()->addStretch(1);
    AddStatusLine();
    if (session.plan)
        ShowCounts(session.plan->chosen, session.plan->totals.bytes);
    // Once the key has been edited the focus goes to "Next", ready to go on from the keyboard.
    connect(key_, &KeyEntry::edited, this, [this] { nextButton()->setFocus(); });
    // Gives the key entry its cipher and key length before the user can type in it.
    Refresh();
    key_->field()->setFocus();
}

// Runs at construction, on each change of the wipe box and after a login. The number of passes and
// the final zeros matter just when wiping is on, so they follow that box.
void DecryptKeyPage::Refresh() {
    passes_->setEnabled(wipe_->isChecked());
    zeros_->setEnabled(wipe_->isChecked());
    const CipherRow* row = FindCipher(entryType_, entryMode_, entryOrder_);
    // A cipher row with 32 key bytes and a non-zero kind asks for 32 bytes. A row whose kind is 0,
    // or a combination not found in the table, gives 0, and a missing row also gives slot 0.
    const std::size_t n = row && row->kind ? row->keyBytes : 0;
    key_->SetCipher(row ? row->slot : 0, n);
}

void DecryptKeyPage::Next() {
    // The spin box's value is stored by hand, here and in Back, so that it is kept whichever way
    // the user leaves.
    Dec().wipePasses = static_cast<std::uint32_t>(passes_->value());
    const std::size_t n = key_->length();
    // ConfirmKey gets a view into this string, so it has to be a named object that lives until the
    // dialog has closed.
    const SecretString hex = key_->Hex();
    // An empty key needs no confirmation. If the user does not confirm, the function returns
    // before the session's key is touched, and the page stays open.
    if (Dec().confirmPassword && n > 0 && !ConfirmKey(this, key_->code(), n, hex.view(), false))
        return;
    // Must come before the job is started, which finds its key in the session.
    session_.key = key_->Key();
    if (!RunJobAndEnd()) {
        // Back for another key: the choices stay, the key that did not fit is ready to retype.
        key_->field()->setFocus();
        key_->field()->selectAll();
    }
}

void DecryptKeyPage::Back() {
    Dec().wipePasses = static_cast<std::uint32_t>(passes_->value());
    done(kBack);
}

void DecryptKeyPage::FillPageMenu(QMenu& menu) {
    AddLoggingAndThreading(menu, logLevel_, threadLevel_);
    AddToggleEntry(menu, text::kStrMenuWipeOnSuccessAmp, wipe_);
    AddToggleEntry(menu, text::kStrMenuConfirmPasswordAmp, confirm_);
    // Same order as attributes_, because the loop pairs each title with its box by index.
    const int restore[] = {text::kStrMenuRestoreReadOnly, text::kStrMenuRestoreHidden,
                           text::kStrMenuRestoreSystem};
    for (int i = 0; i < 3; ++i)
        AddToggleEntry(menu, restore[i], attributes_[i]);
    QMenu* password = menu.addMenu(S(text::kStrMenuPassword));
    // The entries work on a key, so the submenu is disabled while the key length is 0.
    password->setEnabled(key_->length() > 0);
    password->addAction(S(text::kStrHexAmp), key_, &KeyEntry::EditHex);
    // The default key can be chosen just while logged in, and the login entry below is enabled in
    // the opposite case, so one of the two is open at any time.
    password->addAction(S(text::kStrDefaultAmp), key_, &KeyEntry::UseDefault)
        ->setEnabled(App().loggedIn);
    menu.addSeparator();
    AddStripEntries(menu, *this, true);
    menu.addAction(S(text::kStrLogin), this,
                   [this] {
                       // A key typed before the login is dropped, and Refresh then sets the key
                       // entry and the wipe controls again. If the login does not succeed, the
                       // typed key stays.
                       if (LoginAndReload(session_.host, this)) {
                           key_->Clear();
                           Refresh();
                       }
                   })
        ->setEnabled(!App().loggedIn);
}

} // namespace vaultine::gui
