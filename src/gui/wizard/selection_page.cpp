/*
 * Collects the items a wizard is to work on. They come from a saved list, the add dialog, a drop
 * or the paths given at the start, and each is offered to Show, which adds its row and counts it.
 * The items live in session_.selection, the rows in the view and the totals in the session, and
 * these three must change together. Long operations mark the page busy, which makes the other
 * commands refuse and turns Cancel into a request to abort. Refresh derives the state of the
 * buttons from the rows and the selection, and GoOn passes control to the pages that follow.
 */
#include "gui/wizard/selection_page.h"

#include "core/config/app_state.h"
#include "core/container/file_kind.h"
#include "core/host/abort_flag.h"
#include "core/jobs/list_file.h"
#include "core/select/folder_scan.h"
#include "core/text/string_ids.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"
#include "gui/widgets/item_list_view.h"
#include "gui/widgets/item_rows.h"
#include "gui/wizard/add_items_dialog.h"
#include "gui/wizard/contents_viewer.h"
#include "gui/wizard/wizard_session.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

// What differs between the wizards on this page: string numbers, the help number and the extension
// that both file dialogs add to a name typed without one.
struct Kind {
    int caption, help, label, filter, openTitle, saveTitle;
    const char* extension;
};

Kind KindOf(WizardKind kind) {
    switch (kind) {
    case WizardKind::Decrypt:
        return {text::kStrDw1Caption,
                30,
                text::kStrSelectToDecrypt,
                text::kStrDecryptionListFilter,
                text::kStrTitleOpenDecList,
                text::kStrEncryptedListSaveTitle,
                "dec"};
    case WizardKind::Wipe:
        return {text::kStrWw1Caption,
                40,
                text::kStrFilesToWipe,
                text::kStrFilterWipeList,
                text::kStrTitleOpenWipeList,
                text::kStrTitleSaveWipeList,
                "wip"};
    default:
        return {text::kStrEw1Caption,
                20,
                text::kStrFilesToEncrypt,
                text::kStrFilterEncList,
                text::kStrTitleOpenEncList,
                text::kStrTitleSaveEncList,
                "enc"};
    }
}

// The page's settings of the wizard's own section.
struct Fields {
    std::uint32_t& loadList;
    std::string& listFile;
    std::uint32_t& sortListView;
    std::uint32_t& confirmCancel;
};

// Hands out references into the current settings, not copies: a value read through them is the
// present one, and writing through them changes the setting. The three sections have the same four
// fields, so the rest of the page needs no case for each wizard.
Fields FieldsOf(WizardKind kind) {
    Settings& s = App().current;
    switch (kind) {
    case WizardKind::Decrypt:
        return {s.decryption.loadList, s.decryption.listFile, s.decryption.sortListView,
                s.decryption.confirmCancel};
    case WizardKind::Wipe:
        return {s.wipe.loadList, s.wipe.listFile, s.wipe.sortListView, s.wipe.confirmCancel};
    default:
        return {s.encryption.loadList, s.encryption.listFile, s.encryption.sortListView,
                s.encryption.confirmCancel};
    }
}

// A decryption has no type column, since its rows are all containers, and gives the room to the
// name. Date and size compare as numbers: as texts, 10 would sort before 9.
std::vector<ItemListView::Column> ColumnsOf(WizardKind kind) {
    using C = ItemListView::Compare;
    if (kind == WizardKind::Decrypt)
        return {{text::kStrColName, 300},
                {text::kStrColModified, 110, false, C::Number},
                {text::kStrColSize, 75, true, C::Number}};
    return {{text::kStrColName, 220},
            {text::kStrColModified, 110, false, C::Number},
            {text::kStrColSize, 75, true, C::Number},
            {text::kStrColType, 150}};
}

// The decryption wizard's test for an item: any kind the classifier knows will do.
bool IsEncrypted(const std::string& path) {
    return ClassifyContainer(path).kind != kKindUnknown;
}

} // namespace

SelectionPage::SelectionPage(WizardSession& session, QWidget* owner,
                             std::function<int(SelectionPage&)> next, QStringList given)
    : WizardPage(session, owner, KindOf(session.kind).caption, KindOf(session.kind).help),
      next_(std::move(next)), view_(new ItemListView(ColumnsOf(session.kind), this)),
      listFile_(new QLineEdit(this)), open_(new QPushButton(S(text::kStrOpenAmp), this)),
      add_(new QPushButton(S(text::kStrAddAmp), this)),
      saveAs_(new QPushButton(S(text::kStrSaveAsAmp), this)) {
    const Kind k = KindOf(session.kind);
    view_->setObjectName(QStringLiteral("list"));
    view_->SetAcceptDrops(true);
    listFile_->setObjectName(QStringLiteral("listFile"));
    listFile_->setReadOnly(true);
    open_->setObjectName(QStringLiteral("open"));
    add_->setObjectName(QStringLiteral("add"));
    saveAs_->setObjectName(QStringLiteral("saveAs"));
    // This is the first page, so there is nothing to go back to.
    backButton()->setEnabled(false);

    auto* label = new QLabel(S(k.label), this);
    label->setBuddy(view_);
    body()->addWidget(label);
    auto* middle = new QHBoxLayout;
    middle->addWidget(view_, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {open_, add_, saveAs_}) {
        // In a dialog a push button with the focus would otherwise become the default one and take
        // the Enter key.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    middle->addLayout(buttons);
    body()->addLayout(middle, 1);
    auto* listRow = new QHBoxLayout;
    auto* listLabel = new QLabel(S(text::kStrListFileLabel), this);
    listLabel->setBuddy(listFile_);
    listRow->addWidget(listLabel);
    listRow->addWidget(listFile_, 1);
    body()->addLayout(listRow);
    AddStatusLine();

    connect(open_, &QPushButton::clicked, this, &SelectionPage::OpenList);
    connect(add_, &QPushButton::clicked, this, &SelectionPage::AddItems);
    connect(saveAs_, &QPushButton::clicked, this, &SelectionPage::SaveList);
    connect(view_, &ItemListView::dropped, this,
            [this](const QStringList& paths) { TakeIn(paths); });
    connect(view_, &ItemListView::deleteKey, this, [this] {
        // The key arrives at any time, unlike the menu entry, which is disabled while the page is
        // busy or nothing is marked; so both conditions are tested here.
        if (!busy() && view_->selectedCount() > 0)
            DeleteMarked();
    });
    connect(view_, &ItemListView::menuRequested, this, &SelectionPage::ListMenu);
    connect(view_, &ItemListView::selectionChanged, this, &SelectionPage::Refresh);
    if (decrypt())
        connect(view_, &ItemListView::rowActivated, this, [this](const QString& name) {
            // A double click or Enter goes on with this one container, whatever else is selected.
            if (!busy())
                GoOn({name.toStdString()});
        });

    // Every run of a wizard starts from an empty selection.
    FreeFileList(session_.selection);
    // The list and the totals are emptied together, or the new rows would be added to old counts.
    ResetCounts();
    Refresh();
    // Loading runs from the event loop, after the constructor has returned, so `given` is captured
    // by value. The saved list comes first, because loading clears the view when resetView is
    // called; the given paths are then added to it.
    QTimer::singleShot(50, this, [this, given] {
        const Fields f = FieldsOf(session_.kind);
        if (f.loadList && !f.listFile.empty())
            LoadList(QString::fromStdString(f.listFile));
        // What the program was given is what is to be decrypted: chosen, so Next goes on.
        if (!given.isEmpty())
            TakeIn(given, decrypt());
        open_->setFocus();
    });
}

bool SelectionPage::decrypt() const {
    return session_.kind == WizardKind::Decrypt;
}

void SelectionPage::ResetCounts() {
    session_.files = 0;
    session_.bytes = 0;
    ShowCounts(0, 0);
}

// Adds the row and counts the item, or returns false for an item the decryption wizard can't use.
// The item is already in the selection when it gets here, so on false the caller must remove it
// there; otherwise the job would hold an item that has no row.
bool SelectionPage::Show(const FileListItem& item) {
    if (decrypt() && !IsEncrypted(item.path))
        return false;
    AddItemRow(*view_, item);
    ++session_.files;
    // RemoveNames subtracts with the same cast, so adding an item and removing it again leaves the
    // total as it was.
    session_.bytes += static_cast<std::uint32_t>(item.size);
    return true;
}

// To be called after any change of the rows, the selection or the busy state. Next needs at least
// one row and, in a decryption, a selected one: with three rows and none selected it is enabled
// for an encryption and disabled for a decryption.
void SelectionPage::Refresh() {
    const bool any = view_->rowCount() > 0;
    open_->setEnabled(!busy());
    add_->setEnabled(!busy());
    saveAs_->setEnabled(!busy() && any);
    nextButton()->setEnabled(!busy() && any && (!decrypt() || view_->selectedCount() > 0));
    ShowCounts(session_.files, session_.bytes);
}

// Replaces or fills the list from a file. GetListFromFile does the reading and reports through the
// callbacks in `show`, which refer to local variables and so must not be kept after it returns.
// The path is shown as the list file when the load succeeded.
bool SelectionPage::LoadList(const QString& path) {
    SetBusy(true);
    std::vector<std::string> refused;
    ListLoadView show;
    show.setFilesText = [this](std::string_view t) { filesText_->setText(Q(t)); };
    show.setBytesText = [this](std::string_view t) { bytesText_->setText(Q(t)); };
    show.resetView = [this] {
        view_->Clear();
        ResetCounts();
    };
    show.addItem = [this, &refused](const FileListItem& item) {
        if (!Show(item))
            refused.push_back(item.path);
    };
    show.progressRange = [this](std::size_t n) {
        // The count is capped before the cast, as the bar takes an int.
        progress()->setRange(0, static_cast<int>(std::min<std::size_t>(n, INT_MAX)));
    };
    // The bar moves every 50 items: set for each one it repaints itself for each.
    show.progressStep = [this, steps = 0]() mutable {
        // With 120 items the bar is set at 50 and at 100. The counter lives in the lambda and
        // starts at 0 for each load.
        if (++steps % 50 == 0)
            progress()->setValue(steps);
    };
    show.progressReset = [this] {
        progress()->setRange(0, 1);
        progress()->setValue(0);
    };
    show.focusFirstItem = [this] { view_->FocusFirstRow(); };
    const bool ok = GetListFromFile(session_.host, path.toStdString(), session_.selection,
                                    FieldsOf(session_.kind).sortListView != 0, show);
    // Refused items are removed after the load, so the selection isn't changed while it is still
    // being filled.
    for (const std::string& name : refused)
        RemoveFileListItem(name, session_.selection);
    if (ok)
        listFile_->setText(path);
    // Cancel may have set the flag during the load; left standing, it would stop the next
    // operation at its first test.
    ClearAbortRequest();
    SetBusy(false);
    return ok;
}

void SelectionPage::OpenList() {
    if (busy())
        return;
    const Kind k = KindOf(session_.kind);
    QFileDialog dialog(this, S(k.openTitle), QString(), FileDialogFilter(k.filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromLatin1(k.extension));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LoadList(dialog.selectedFiles().front());
}

// The dialog adds to the selection and reports each item here. Refused ones are collected and
// removed when it has returned, as in LoadList.
void SelectionPage::AddItems() {
    if (busy())
        return;
    std::vector<std::string> refused;
    QStringList shown;
    RunAddItems(this, session_.host, session_.kind, session_.selection,
                [this, &refused, &shown](const FileListItem& item) {
                    if (!Show(item)) {
                        refused.push_back(item.path);
                        return;
                    }
                    shown << QString::fromStdString(item.path);
                    // Goes by the page's total, not by the items of this call: starting from 98,
                    // the counts are redrawn after the second item. Refresh shows the exact
                    // figures at the end.
                    if (session_.files % 50 == 0)
                        ShowCounts(session_.files, session_.bytes);
                });
    for (const std::string& name : refused)
        RemoveFileListItem(name, session_.selection);
    // Containers just added are what the user means to decrypt when nothing else was chosen:
    // without a selection Next would stay disabled with no word why.
    if (decrypt() && view_->selectedCount() == 0)
        view_->SelectNames(shown);
    Refresh();
}

void SelectionPage::SaveList() {
    // An empty list is not saved.
    if (busy() || view_->rowCount() == 0)
        return;
    const Kind k = KindOf(session_.kind);
    QFileDialog dialog(this, S(k.saveTitle), QString(), FileDialogFilter(k.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromLatin1(k.extension));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveListTo(dialog.selectedFiles().front());
    saveAs_->setFocus();
}

bool SelectionPage::SaveListTo(const QString& path) {
    SetBusy(true);
    const bool ok = SaveListToFile(session_.host, path.toStdString(), session_.selection);
    if (ok)
        listFile_->setText(path);
    SetBusy(false);
    return ok;
}

// Tells a long loop whether to stop. In a decryption the user may be asked first, if the setting
// says so; a refusal clears the request, so the loop goes on and a later Cancel counts anew. The
// other wizards stop without a question.
bool SelectionPage::AbortStands() {
    if (!AbortRequested())
        return false;
    std::uint32_t& confirm = FieldsOf(session_.kind).confirmCancel;
    if (decrypt() && confirm && !AskConfirmCancel(this, S(text::kStrAskAbortAdd), confirm)) {
        ClearAbortRequest();
        return false;
    }
    return true;
}

// Takes in dropped or given paths, folders with all their subfolders. With `choose`, the paths are
// also selected in the view, so that Next is enabled for them in a decryption. An abort ends the
// loop but keeps what was added so far.
void SelectionPage::TakeIn(const QStringList& paths, bool choose) {
    if (busy() || paths.isEmpty())
        return;
    SetBusy(true);
    const bool sorted = FieldsOf(session_.kind).sortListView != 0;
    // The last value is one less than the number of paths. A single path gives the range 0 to 0,
    // which Qt shows as a busy bar; that suits one folder of unknown size.
    progress()->setRange(0, static_cast<int>(paths.size()) - 1);
    progress()->setValue(0);
    std::uint32_t sinceShown = 0, handled = 0;
    QStringList chosen;
    auto added = [&](const FileListItem& item) {
        if (!Show(item)) {
            RemoveFileListItem(item.path, session_.selection);
            return;
        }
        if (++sinceShown % 50 == 0)
            ShowCounts(session_.files, session_.bytes);
    };
    for (const QString& path : paths) {
        // Made absolute, since the path is the item's name in both the selection and the view.
        const std::string p = QFileInfo(path).absoluteFilePath().toStdString();
        if (QFileInfo(path).isDir()) {
            ScanRecord scan;
            scan.selection = &session_.selection;
            scan.recurse = true;
            scan.sorted = sorted;
            scan.itemAdded = added;
            // The scan starts from the page's totals so far.
            scan.files = session_.files;
            scan.bytes = session_.bytes;
            ScanFolder(session_.host, p, scan);
        } else {
            // An item gets a row and is counted when it is reported as new, so a path dropped
            // twice does not appear twice.
            bool isNew = false;
            // A path that no longer exists gives no item and is passed over.
            if (FileListItem* item = AddFileListItem(p, session_.selection, sorted, &isNew);
                item && isNew)
                added(*item);
        }
        if (choose)
            chosen << QString::fromStdString(p);
        // Every 50 paths: the bar, the events and the abort (a drop may bring thousands).
        if (++handled % 50 != 0 && handled != static_cast<std::uint32_t>(paths.size()))
            continue;
        if (choose) { // before the events, which may be the user's next step
            // Each batch is selected as soon as its rows exist, and the list is then emptied for
            // the next one.
            view_->SelectNames(chosen);
            chosen.clear();
            Refresh();
        }
        // With 120 paths this point is reached after 50, 100 and 120, and the bar is set to 49, 99
        // and 119, the end of its range.
        progress()->setValue(static_cast<int>(handled) - 1);
        // Lets a click on Cancel through, which sets the abort flag tested next. Other commands
        // that arrive here find the page busy and return.
        QApplication::processEvents();
        if (AbortStands())
            break;
    }
    ClearAbortRequest();
    progress()->setRange(0, 1);
    progress()->setValue(0);
    view_->FocusFirstRow();
    SetBusy(false);
}

// Removes rows, items and their share of the totals. `names` is a list of its own, so it stays
// valid while the rows go.
void SelectionPage::RemoveNames(const QStringList& names) {
    view_->RemoveRows(names); // the rows go first: they show the items
    for (const QString& name : names) {
        const std::string n = name.toStdString();
        // The item is looked up first because its size is needed before it is removed. A name
        // without an item changes no count.
        if (const FileListItem* item = FindFileListItem(n, session_.selection)) {
            --session_.files;
            session_.bytes -= static_cast<std::uint32_t>(item->size);
            RemoveFileListItem(n, session_.selection);
        }
    }
    Refresh();
}

void SelectionPage::DeleteAll() {
    view_->Clear();
    FreeFileList(session_.selection);
    ResetCounts();
    Refresh();
}

void SelectionPage::DeleteMarked() {
    RemoveNames(view_->selectedNames());
}

// With nothing marked this removes every row, and the menu offers it in that case too.
void SelectionPage::DeleteNotMarked() {
    RemoveNames(view_->unselectedNames());
}

std::vector<std::string> SelectionPage::MarkedContainers() const {
    std::vector<std::string> marked;
    for (const QString& name : view_->selectedNames())
        marked.push_back(name.toStdString());
    return marked;
}

// Stores the containers for the pages that follow and runs them through next_, which returns when
// they are done. A decryption without a container returns kBack at once. An encryption or a wipe
// passes an empty vector and works on the selection instead.
int SelectionPage::GoOn(std::vector<std::string> containers) {
    session_.containers = std::move(containers);
    if (decrypt() && session_.containers.empty())
        return kBack;
    SetBusy(true);
    // The following pages share the session, so the totals are put back after them; they must
    // match the rows again, since RemoveNames subtracts from them.
    const std::uint32_t files = session_.files;
    const std::uint64_t bytes = session_.bytes;
    const int result = next_(*this);
    session_.files = files;
    session_.bytes = bytes;
    ClearAbortRequest();
    // After a cancel the page stays busy, so its commands go on refusing.
    if (result != kCancelled)
        SetBusy(false);
    return result;
}

void SelectionPage::Next() {
    if (busy() || view_->rowCount() == 0)
        return;
    GoOn(decrypt() ? MarkedContainers() : std::vector<std::string>{});
}

void SelectionPage::ViewContents() {
    const std::vector<std::string> marked = MarkedContainers();
    if (marked.empty())
        return;
    ShowContents(this, marked);
    // Shows this page's own totals again once the viewer has returned.
    ShowCounts(session_.files, session_.bytes);
}

void SelectionPage::Cancel() {
    // While the page is busy the first press asks the running operation to stop and leaves the
    // page open; a press after that ends the wizard.
    if (busy()) {
        RequestAbort();
        return;
    }
    done(kCancelled);
}

void SelectionPage::FillPageMenu(QMenu& menu) {
    const bool any = view_->rowCount() > 0;
    menu.addAction(S(text::kStrMenuOpenList), this, &SelectionPage::OpenList)->setEnabled(!busy());
    menu.addAction(S(text::kStrMenuAddFiles), this, &SelectionPage::AddItems)->setEnabled(!busy());
    menu.addAction(S(text::kStrMenuSaveList), this, &SelectionPage::SaveList)
        ->setEnabled(!busy() && any);
    menu.addAction(S(text::kStrCancelAmp), this, &SelectionPage::Cancel);
    menu.addAction(S(text::kStrMenuNext), this, &SelectionPage::Next)
        ->setEnabled(nextButton()->isEnabled());
}

// The states are fixed when the menu opens, from the rows and the marks of that moment. Viewing
// the contents is offered in a decryption, where the rows are containers.
void SelectionPage::ListMenu(const QPoint& at) {
    const bool any = view_->rowCount() > 0;
    const int marked = view_->selectedCount();
    QMenu menu(this);
    QMenu* remove = menu.addMenu(S(text::kStrMenuDeleteFromList));
    remove->addAction(S(text::kStrMenuAll), this, &SelectionPage::DeleteAll)
        ->setEnabled(!busy() && any);
    remove->addAction(S(text::kStrMenuMarked), this, &SelectionPage::DeleteMarked)
        ->setEnabled(!busy() && marked > 0);
    remove->addAction(S(text::kStrMenuNotMarked), this, &SelectionPage::DeleteNotMarked)
        ->setEnabled(!busy() && marked < view_->rowCount());
    if (decrypt())
        menu.addAction(S(text::kStrViewContents), this, &SelectionPage::ViewContents)
            ->setEnabled(!busy() && marked > 0);
    // Sorting by type is left out for a decryption, whose view has no such column.
    AddViewAndSortMenus(menu, *view_, FileSorts(!decrypt()));
    menu.addSeparator();
    menu.addAction(S(text::kStrMenuOpenList), this, &SelectionPage::OpenList)->setEnabled(!busy());
    menu.addAction(S(text::kStrMenuAddFiles), this, &SelectionPage::AddItems)->setEnabled(!busy());
    menu.addAction(S(text::kStrMenuSaveList), this, &SelectionPage::SaveList)
        ->setEnabled(!busy() && any);
    menu.addAction(S(text::kStrMenuNext), this, &SelectionPage::Next)
        ->setEnabled(nextButton()->isEnabled());
    menu.exec(at);
}

} // namespace vaultine::gui
