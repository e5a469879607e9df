/*
 * Composes one mail from recipients, subject, note and attachments and hands it to the configured
 * mail program. The dialog works directly on the caller's file list, so attachments dropped or
 * removed here change that list for good. The resolved recipients are the real data and the To and
 * Cc fields are their text; typed names are resolved again before the address book opens and
 * before a send. Changes to the attachments end in Refresh, which updates the totals and decides
 * whether Send is enabled. While dropped folders are scanned events keep running, so a flag keeps
 * out further drops and turns closing into stopping.
 */
#include "gui/widgets/mail_dialog.h"

#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/host/abort_flag.h"
#include "core/host/report.h"
#include "core/net/mail_transport.h"
#include "core/net/recipient_field.h"
#include "core/select/folder_scan.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/dialog.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/address_book_dialog.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/item_rows.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <pwd.h>
#include <unistd.h>

namespace vaultine::gui {

namespace {

constexpr int kHelpContext = 219;

// The sender's address: the setting, else the login name at this host.
std::string SenderAddress() {
    // With no sender set, the login name "anna" on host "box" gives "anna@box". The name "user"
    // stands in when the system has no entry for the user id.
    const std::string& set = App().current.general.mailSender;
    if (!set.empty())
        return set;
    std::string user = "user";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        user = pw->pw_name;
    return user + "@" + NewMailStamp().host;
}

} // namespace

FileList& MailList() {
    // Created on the first call and kept until the program ends, so every caller shares the same
    // list.
    static FileList list;
    return list;
}

// Only the list changes here. A dialog already open over it shows the new items at its next
// FillList.
void AddToMailList(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        AddFileListItem(path, MailList(), true);
}

bool MailAvailable() {
    return MailProgramAvailable(App().current.general.mailProgram);
}

// The list is held by reference and must outlive the dialog. Date and size columns compare as
// numbers, because sorted as text "10" would come before "9".
MailDialog::MailDialog(QWidget* owner, FileList& list, const MailPreset& preset)
    : Dialog(owner, kHelpContext), mail_(list), needsAttachments_(preset.needsAttachments),
      host_(this), to_(new QPushButton(S(text::kStrTo), this)),
      cc_(new QPushButton(S(text::kStrCc), this)), toField_(new QLineEdit(preset.to, this)),
      ccField_(new QLineEdit(this)), subject_(new QLineEdit(preset.subject, this)),
      note_(new QPlainTextEdit(preset.note, this)),
      list_(new ItemListView({{text::kStrColName, 220},
                              {text::kStrColModified, 110, false, ItemListView::Compare::Number},
                              {text::kStrColSize, 75, true, ItemListView::Compare::Number},
                              {text::kStrColType, 150}},
                             this)),
      receipt_(new QCheckBox(S(text::kStrReturnReceipt), this)), filesText_(new QLabel(this)),
      bytesText_(new QLabel(this)), send_(new QPushButton(S(text::kStrSendAmp), this)),
      cancel_(new QPushButton(S(text::kStrCancelAmp), this)) {
    setObjectName(QStringLiteral("mail"));
    setWindowTitle(S(text::kStrMailCaption));
    // Application-wide state, set as soon as the dialog is constructed and not put back here.
    App().wizardKind = WizardKind::Mail;
    to_->setObjectName(QStringLiteral("to"));
    cc_->setObjectName(QStringLiteral("cc"));
    toField_->setObjectName(QStringLiteral("toField"));
    ccField_->setObjectName(QStringLiteral("ccField"));
    subject_->setObjectName(QStringLiteral("subject"));
    note_->setObjectName(QStringLiteral("note"));
    // Without this the Tab key would type a tab into the note and the focus could not move on to
    // the attachments.
    note_->setTabChangesFocus(true);
    list_->setObjectName(QStringLiteral("attachments"));
    list_->SetAcceptDrops(true);
    receipt_->setObjectName(QStringLiteral("receipt"));
    send_->setObjectName(QStringLiteral("send"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    send_->setDefault(true);
    // Buttons in a dialog are auto-default by default, so one of these with the focus would take
    // Enter away from Send.
    for (QPushButton* b : {to_, cc_, cancel_})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(to_, 0, 0);
    grid->addWidget(toField_, 0, 1);
    grid->addWidget(cc_, 1, 0);
    grid->addWidget(ccField_, 1, 1);
    auto* subjectLabel = new QLabel(S(text::kStrMailSubjectLabel), this);
    subjectLabel->setBuddy(subject_);
    grid->addWidget(subjectLabel, 2, 0);
    grid->addWidget(subject_, 2, 1);
    auto* noteLabel = new QLabel(S(text::kStrMailNoteLabel), this);
    noteLabel->setBuddy(note_);
    grid->addWidget(noteLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(note_, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 2);
    auto* listLabel = new QLabel(S(text::kStrMailAttachmentsLabel), this);
    listLabel->setBuddy(list_);
    layout->addWidget(listLabel);
    layout->addWidget(list_, 3);
    auto* status = new QHBoxLayout;
    for (QLabel* l : {filesText_, bytesText_}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        status->addWidget(l);
    }
    status->addStretch(1);
    layout->addLayout(status);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(receipt_);
    buttons->addStretch(1);
    buttons->addWidget(send_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // By default the focus follows the order of creation, which would begin with the To and Cc
    // buttons. The chain runs through the input fields first and reaches those two after Cancel.
    setTabOrder(toField_, ccField_);
    setTabOrder(ccField_, subject_);
    setTabOrder(subject_, note_);
    setTabOrder(note_, list_);
    setTabOrder(list_, receipt_);
    setTabOrder(receipt_, send_);
    setTabOrder(send_, cancel_);
    setTabOrder(cancel_, to_);
    setTabOrder(to_, cc_);
    resize(FitToScreen(this, DialogUnitsToPixels(this, 310, 260)));
    CenterWindow(this, owner);

    connect(to_, &QPushButton::clicked, this, [this] { OnToCc(RecipientClass::To); });
    connect(cc_, &QPushButton::clicked, this, [this] { OnToCc(RecipientClass::Cc); });
    connect(send_, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &ItemListView::dropped, this, &MailDialog::TakeIn);
    connect(list_, &ItemListView::deleteKey, this, [this] { Remove(list_->selectedNames()); });
    connect(list_, &ItemListView::menuRequested, this, &MailDialog::ListMenu);

    // When the book cannot be read, book_ stays empty and the dialog still opens. The report waits
    // for the event loop so that no message appears from inside the constructor, and the failure
    // is copied because the local result is gone by then.
    if (Result<AddressBook> book = ReadAddressBook("OnToCc", AddressBookPath()))
        book_ = std::move(*book);
    else
        QTimer::singleShot(0, this, [this, f = book.failure()] { Report(host_, f); });
    toField_->setFocus();
    // The list is filled once the dialog shows, as it always was.
    QTimer::singleShot(50, this, &MailDialog::FillList);
    // Sets the totals and the Send button at once, from the list itself, as the rows only arrive
    // with the timer.
    Refresh();
}

// Rebuilds all rows from mail_ and then sorts again in the direction the view already had.
void MailDialog::FillList() {
    list_->Clear();
    for (const FileListItem& item : mail_)
        AddItemRow(*list_, item);
    list_->SortBy(-1, list_->sortOrder());
    Refresh();
}

void MailDialog::Refresh() {
    std::uint64_t bytes = 0;
    // Each size enters as an unsigned 32-bit number but is added up in 64 bits: two files of
    // 3,000,000,000 bytes show 6,000,000,000 instead of wrapping.
    for (const FileListItem& item : mail_)
        bytes += static_cast<std::uint32_t>(item.size);
    filesText_->setText(F(text::kStrFileCount, {static_cast<std::uint64_t>(mail_.size())}));
    bytesText_->setText(F(text::kStrBytes, {std::to_string(bytes)}));
    // Send is off only when attachments are required and there are none; a preset that does not
    // need them can go out with an empty list.
    send_->setEnabled(!needsAttachments_ || !mail_.empty());
}

void MailDialog::TakeIn(const QStringList& paths) {
    // A drop while one is being taken in is ignored.
    if (scanning_ || paths.isEmpty())
        return;
    // Set before any events are processed, since those may deliver another drop or an Esc to this
    // same dialog.
    scanning_ = true;
    // A request left over from earlier would otherwise end this drop after its first path.
    ClearAbortRequest();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const std::string p = info.absoluteFilePath().toStdString();
        if (!info.isDir()) {
            AddFileListItem(p, mail_, true);
        } else {
            // A folder brings every file of it and of its subfolders, as a wizard's drop does
            // (hidden subfolders passed over), with its progress, until Esc stops it.
            ScanRecord scan;
            scan.selection = &mail_;
            scan.recurse = true;
            scan.sorted = true;
            // Starts from the number of items already listed, so the count shown during the scan
            // goes on from there.
            scan.files = static_cast<std::uint32_t>(mail_.size());
            // These texts overwrite the totals only for the time of the scan; the FillList at the
            // end puts the real ones back.
            scan.progress = [this](std::string_view files, std::string_view bytes) {
                filesText_->setText(Q(files));
                bytesText_->setText(Q(bytes));
            };
            // A scan that returns false ends the whole drop: the paths after it are not taken in,
            // but the clean-up below still runs.
            if (!ScanFolder(host_, p, scan))
                break;
        }
        // Lets a waiting Esc reach reject(), which raises the abort request tested next.
        QApplication::processEvents();
        if (AbortRequested())
            break;
    }
    // The request belongs to this drop alone and must not stop a later operation. Whatever was
    // added before a stop stays in mail_ and gets its rows from FillList.
    ClearAbortRequest();
    scanning_ = false;
    FillList();
}

// The Cancel button and the menu's Cancel come here too, as reject is virtual, so during a drop
// they also stop the drop first.
void MailDialog::reject() {
    // Esc while a drop is taken in stops the drop, not the dialog.
    if (scanning_) {
        RequestAbort();
        return;
    }
    Dialog::reject();
}

void MailDialog::Remove(const QStringList& names) {
    list_->RemoveRows(names); // the rows go first: they show the items
    for (const QString& name : names)
        RemoveFileListItem(name.toStdString(), mail_);
    Refresh();
}

void MailDialog::ShowField(RecipientClass kind, const std::vector<MailRecipient>& shown,
                           const std::vector<std::string>& unresolved) {
    QLineEdit* field = kind == RecipientClass::To ? toField_ : ccField_;
    field->setText(Q(RecipientFieldText(shown, kind, unresolved,
                                        text::LoadString(text::kStrRecipientSeparator))));
    field->setModified(false);
    // OnSend reads this property to choose the field that gets the focus. Callers that pass no
    // unresolved names reset it to false.
    field->setProperty("unresolved", !unresolved.empty());
}

// Goes through both fields even when the first has unresolved names, so that each shows its own
// result and the warning appears once.
bool MailDialog::ResolveTypedNames() {
    bool allResolved = true;
    std::vector<MailRecipient> resolved;
    for (RecipientClass kind : {RecipientClass::To, RecipientClass::Cc}) {
        QLineEdit* field = kind == RecipientClass::To ? toField_ : ccField_;
        ResolvedField r =
            ResolveRecipientField(field->text().toStdString(), kind, book_, recipients_);
        ShowField(kind, r.recipients, r.unresolved);
        allResolved = allResolved && r.unresolved.empty();
        resolved.insert(resolved.end(), r.recipients.begin(), r.recipients.end());
    }
    // Replaced only after the loop, because the Cc pass still resolves against the complete
    // earlier list.
    recipients_ = std::move(resolved);
    if (!allResolved)
        QMessageBox::warning(this, S(text::kStrProductName), S(text::kStrSomethingFailed));
    return allResolved;
}

void MailDialog::OnToCc(RecipientClass kind) {
    // The result is not needed: the address book opens even when a name stayed unresolved.
    ResolveTypedNames();
    AddressBookDialog book(this, host_, book_, recipients_, kind);
    // Cancelling, or accepting without any recipient, keeps the recipients found so far.
    if (book.exec() != QDialog::Accepted || book.recipients().empty())
        return;
    recipients_ = book.recipients();
    // The book returns To and Cc recipients in one list, so both fields are written again
    // whichever button opened it.
    ShowField(RecipientClass::To, recipients_);
    ShowField(RecipientClass::Cc, recipients_);
}

bool MailDialog::OnSend() {
    // An unresolved name brings up the warning but does not end the send; only an empty recipient
    // list does. With one of two names resolved, the message goes to that one.
    ResolveTypedNames();
    if (recipients_.empty()) {
        ReportFailure(host_, "OnSend", LogPolicy::ShowOnly, text::kErrNoRecipient);
        // The focus goes to Cc only if the trouble is there alone. With both fields unresolved, or
        // both empty, it goes to To.
        const bool onlyCc =
            !toField_->property("unresolved").toBool() && ccField_->property("unresolved").toBool();
        (onlyCc ? ccField_ : toField_)->setFocus();
        return false;
    }
    // Refresh keeps the button disabled in this case, but OnSend is public and can be called
    // without it.
    if (needsAttachments_ && mail_.empty())
        return false; // nothing to send; the dialog stays
    MailMessage m;
    m.from = SenderAddress();
    m.recipients = recipients_;
    m.subject = subject_->text().toStdString();
    m.note = text::FormatString(text::kStrMailNote, {VersionLine()}) +
             note_->toPlainText().toStdString();
    m.receiptRequested = receipt_->isChecked();
    for (const FileListItem& item : mail_)
        m.attachments.push_back(item.path);
    // Nothing returns between setting and restoring the cursor; overrides stack, so each one needs
    // its restore before any message is shown.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Result<std::string> message = BuildMailMessage("OnSend", m, NewMailStamp());
    // If building failed, its failure is passed on as the status and the mail program is not run,
    // so one test below covers both steps.
    Status sent = message ? SendMailMessage("OnSend", App().current.general.mailProgram, *message)
                          : Status(message.failure());
    QGuiApplication::restoreOverrideCursor();
    // accept() is not reached on a failure, so the dialog stays open with everything that was
    // entered.
    if (!sent)
        return Report(host_, sent.failure());
    const std::string confirmation = text::FormatString(
        text::kStrMailSent,
        {m.subject.empty() ? std::string(text::LoadString(text::kStrNoSubject)) : m.subject});
    AddProgramLogLine(host_, confirmation);
    host_.ShowInfo("OnSend()", confirmation);
    // The attachments are not removed from mail_ after a send, so they are listed again when a
    // dialog is next opened over the same list.
    accept();
    return true;
}

// Entries that would remove nothing are disabled. With 5 rows and 2 marked all three work, with
// all 5 marked "not marked" is off, and an empty list disables all of them.
void MailDialog::ListMenu(const QPoint& at) {
    const int marked = list_->selectedCount();
    const int rows = list_->rowCount();
    QMenu menu(this);
    QMenu* remove = menu.addMenu(S(text::kStrMenuDeleteFromList));
    remove->addAction(S(text::kStrMenuAll), this, [this] { Remove(list_->names()); })
        ->setEnabled(rows > 0);
    remove->addAction(S(text::kStrMenuMarked), this, [this] { Remove(list_->selectedNames()); })
        ->setEnabled(marked > 0);
    remove
        ->addAction(S(text::kStrMenuNotMarked), this, [this] { Remove(list_->unselectedNames()); })
        ->setEnabled(marked < rows);
    AddViewAndSortMenus(menu, *list_, FileSorts(true));
    menu.exec(at);
}

void MailDialog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(S(text::kStrMenuTo), this, [this] { OnToCc(RecipientClass::To); });
    menu.addAction(S(text::kStrMenuCc), this, [this] { OnToCc(RecipientClass::Cc); });
    menu.addAction(S(text::kStrCancelAmp), this, &QDialog::reject);
    // Takes its state from the button, so the rule in Refresh holds for the menu as well.
    menu.addAction(S(text::kStrMenuSend), this, [this] { OnSend(); })
        ->setEnabled(send_->isEnabled());
    menu.addSeparator();
    AddAboutAndHelp(menu);
    menu.exec(event->globalPos());
}

void RunMailDialog(QWidget* owner) {
    if (!MailAvailable()) {
        QMessageBox::warning(owner, S(text::kStrMailCaption),
                             F(text::kStrMailUnavailable, {App().current.general.mailProgram}));
        return;
    }
    // No preset is given, so attachments are required and Send stays disabled while the list is
    // empty.
    MailDialog dialog(owner, MailList());
    dialog.exec();
}

} // namespace vaultine::gui
