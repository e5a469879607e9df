/*
 * Runs the dialog that puts files and folders from a filtered folder listing straight into the
 * caller's FileList. Choosing a folder in the tree sets folder_ and relists it; adding turns the
 * chosen rows into paths, hands them to AddItems and takes the new figures back. busy_ governs the
 * dialog meanwhile: it locks tree, list and filters and makes OK, Esc and the close button ask
 * about aborting. Both ways of closing go through Finish, which stores the settings once. The
 * host's owner is borrowed for the dialog's lifetime and given back by the destructor.
 */
#include "gui/wizard/add_items_dialog.h"

#include "core/host/abort_flag.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "gui/base/gui_host.h"
#include "gui/base/help_window.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/login_dialogs.h"
#include "gui/wizard/filter_controls.h"
#include "gui/wizard/filter_pages.h"
#include "gui/wizard/folder_contents_model.h"
#include "gui/wizard/folder_tree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace vaultine::gui {

namespace {

// A null widget is accepted and ignored.
void Focus(QWidget* w) {
    if (w)
        w->setFocus(Qt::TabFocusReason);
}

// The menu is the context of the connection, so the callback is dropped when the menu is
// destroyed. Callers build their menus anew for each opening, which is why `enabled` can be fixed
// here.
QAction* Item(QMenu& menu, const QString& text, bool enabled, std::function<void()> act) {
    QAction* a = menu.addAction(text);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, &menu, std::move(act));
    return a;
}

} // namespace

void RunAddItems(QWidget* owner, GuiHost& host, WizardKind kind, FileList& selection,
                 const std::function<void(const FileListItem&)>& itemAdded) {
    AddItemsDialog dialog(owner, host, kind, selection, itemAdded);
    dialog.exec();
}

// hostOwner_ must be read from the host before setOwner(this) below, or the old owner could not be
// restored. settings_ points into the current settings of this wizard kind, so writing through it
// changes them directly.
AddItemsDialog::AddItemsDialog(QWidget* owner, GuiHost& host, WizardKind kind, FileList& selection,
                               std::function<void(const FileListItem&)> itemAdded)
    : Dialog(owner, kHelpContext), host_(host), hostOwner_(host.owner()), kind_(kind),
      selection_(selection), itemAdded_(std::move(itemAdded)),
      settings_(AddSettingsOf(App().current, kind)) {
    setObjectName("addItems");
    askLogin = [](QWidget* w, const std::string& check) { return AskLoginPassword(w, check); };
    // Messages of the engine (filter files) stand in front of this dialog.
    host_.setOwner(this);
    const int caption = kind == WizardKind::Decrypt ? text::kStrAddCaptionDecrypt
                        : kind == WizardKind::Wipe  ? text::kStrAddCaptionWipe
                                                    : text::kStrAddCaptionEncrypt;
    setWindowTitle(S(caption));
    setSizeGripEnabled(true);

    // Paired with CloseAddFilters in Finish.
    OpenAddFilters(App());
    // The figures start from what the wizard has already selected, so the totals shown later cover
    // earlier additions too.
    for (const FileListItem& item : selection_) {
        ++files_;
        bytes_ += static_cast<std::uint32_t>(item.size);
    }

    // Compact spacing: the dialog must fit small screens with large fonts.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(6, 6, 6, 6);
    filters_ = new FilterControls(host_, this, this);
    // The member is looked up at call time, so replacing askLogin after construction still takes
    // effect for the filter controls.
    filters_->askLogin = [this](const std::string& check) { return askLogin(this, check); };
    // folder_ stays empty until SelectFolder near the end of the constructor, so a relist
    // requested while the controls are being set up reads nothing.
    connect(filters_, &FilterControls::relist, this, [this] {
        if (!folder_.isEmpty())
            ListCurrentFolder();
    });
    connect(filters_, &FilterControls::busyWanted, this, &AddItemsDialog::SetBusy);
    BuildFolderArea();
    BuildStatusArea();
    layout->addWidget(filters_);
    layout->addWidget(path_);
    layout->addWidget(splitter_, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(hint_, 7);
    status->addWidget(filesText_, 2);
    status->addWidget(bytesText_, 2);
    status->addWidget(progress_, 3);
    status->addWidget(help_);
    status->addWidget(add_);
    status->addWidget(ok_);
    layout->addLayout(status);

    filters_->filter()->setChecked(*settings_.applyFilter != 0);
    filters_->recursive()->setChecked(*settings_.recurse != 0);

    // The dialog asks for at least 820 by 620 pixels, more if the font or the layout needs it, and
    // FitToScreen has the last word. The split is worked out from the resulting width: 820 gives
    // 246 for the tree and 574 for the list.
    QSize wanted = DialogUnitsToPixels(this, 310, 280).expandedTo(sizeHint());
    wanted.setWidth(std::max(wanted.width(), 820));
    wanted.setHeight(std::max(wanted.height(), 620));
    resize(FitToScreen(this, wanted));
    splitter_->setSizes({width() * 3 / 10, width() * 7 / 10});

    // Comes last because listing uses the path line, the filter check box, the contents list and
    // the status labels, which must all exist.
    SelectFolder(Q(*settings_.addFolder));
    Refresh();
}

// The stored owner is a QPointer, so if that widget has been destroyed meanwhile the host gets
// null rather than a dangling pointer.
AddItemsDialog::~AddItemsDialog() {
    host_.setOwner(hostOwner_);
}

void AddItemsDialog::BuildFolderArea() {
    path_ = new QLineEdit(this);
    path_->setObjectName("path");
    path_->setReadOnly(true);
    path_->setFocusPolicy(Qt::NoFocus);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("split");
    splitter_->setChildrenCollapsible(false);
    // The bar follows the style's frame width but never gets thinner than 6 pixels: a frame of 1
    // gives 2 + 4, a frame of 3 gives 7.
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    splitter_->setHandleWidth(std::max(edge, 2) + 4);

    tree_ = new FolderTree(splitter_);
    tree_->installEventFilter(this);
    // A folder that is already listed is not read again.
    connect(tree_, &FolderTree::folderChosen, this, [this](const QString& folder) {
        if (folder == folder_)
            return;
        folder_ = folder;
        ListCurrentFolder();
    });
    // A right click on a folder makes it the current one before the menu opens; a click on the
    // empty area leaves the selection alone. The point is relative to the viewport, hence the
    // mapping through it.
    connect(tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
        QModelIndex index = tree_->indexAt(at);
        if (index.isValid())
            tree_->setCurrentIndex(index);
        // The temporary unique_ptr keeps the menu alive until exec() returns and then deletes it.
        MakeDialogMenu()->exec(tree_->viewport()->mapToGlobal(at));
    });

    list_ = new ContentsList(splitter_);
    // The list switches between several views, so each one is watched, not just the one showing
    // now.
    for (QAbstractItemView* v : list_->views())
        v->installEventFilter(this);
    connect(list_, &ContentsList::addRequested, this, [this] { AddRows(AddChoice::Marked); });
    connect(list_, &ContentsList::menuRequested, this,
            [this](const QPoint& at) { MakeContentsMenu()->exec(at); });
    connect(list_, &ContentsList::marksChanged, this, &AddItemsDialog::Refresh);
    splitter_->addWidget(tree_);
    splitter_->addWidget(list_);
    // Extra width goes to the contents list when the dialog grows.
    splitter_->setStretchFactor(1, 1);
}

void AddItemsDialog::BuildStatusArea() {
    hint_ = new QLabel(S(text::kStrAddItemsHint), this);
    hint_->setObjectName("addHint");
    // One line that gives up room rather than widen the dialog; the tooltip holds it whole.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hint_->setToolTip(hint_->text());
    filesText_ = new QLabel(this);
    filesText_->setObjectName("filesText");
    bytesText_ = new QLabel(this);
    bytesText_->setObjectName("bytesText");
    for (QLabel* l : {hint_, filesText_, bytesText_})
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Until something was added the status line says how to add.
    filesText_->hide();
    bytesText_->hide();
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setTextVisible(false);
    // An empty bar at rest; a range of 0 to 0 would make it look busy.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->hide();
    help_ = new QPushButton(S(text::kStrHelpAmp), this);
    help_->setObjectName("help");
    add_ = new QPushButton(S(text::kStrAddMarkedButton), this);
    add_->setObjectName("add");
    add_->setToolTip(S(text::kStrAddMarkedTip));
    // Keeps Enter on OK even when this button has the focus.
    add_->setAutoDefault(false);
    ok_ = new QPushButton(S(text::kStrOk), this);
    ok_->setObjectName("ok");
    ok_->setDefault(true);
    for (QPushButton* b : {help_, add_, ok_})
        b->installEventFilter(this);
    connect(help_, &QPushButton::clicked, this, [this] { ShowHelp(this, kHelpContext); });
    connect(add_, &QPushButton::clicked, this, [this] { AddRows(AddChoice::Marked); });
    // One slot serves both captions of the button: accept looks at busy_ and either closes the
    // dialog or asks about aborting.
    connect(ok_, &QPushButton::clicked, this, &AddItemsDialog::accept);
}

void AddItemsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget());
}

QAbstractItemView* AddItemsDialog::contents() const {
    return list_->current();
}
FolderContentsModel* AddItemsDialog::contentsModel() const {
    return list_->model();
}
QTreeView* AddItemsDialog::tree() const {
    return tree_;
}
QTabWidget* AddItemsDialog::tabs() const {
    return filters_->tabs();
}
FilterPageWidget* AddItemsDialog::page(FilterPage p) const {
    return filters_->page(p);
}
FilterPageWidget* AddItemsDialog::currentPage() const {
    return filters_->currentPage();
}
AddItemsDialog::View AddItemsDialog::view() const {
    return list_->view();
}
void AddItemsDialog::SetView(View view) {
    list_->SetView(view);
}
void AddItemsDialog::Apply() {
    filters_->Apply();
}
bool AddItemsDialog::LoadFilterFile(const QString& path) {
    return filters_->LoadFile(path);
}
bool AddItemsDialog::SaveFilterFileAs(const QString& path) {
    return filters_->SaveFileAs(path);
}
void AddItemsDialog::Login() {
    filters_->Login();
    Refresh();
}

// ---- Folders and their contents ----

void AddItemsDialog::SelectFolder(const QString& wanted) {
    // folder_ takes what the tree could actually select, which may be a parent of `wanted`. Unlike
    // the folderChosen handler this lists even if the folder is unchanged.
    folder_ = tree_->Select(wanted);
    ListCurrentFolder();
}

// The one place that brings path line, filter controls and list into step with folder_, so change
// folder_ first and then call this. A null filter lists everything; a folder that can't be read is
// reported in the status line, with the byte figure blank.
void AddItemsDialog::ListCurrentFolder() {
    filters_->setFolder(folder_);
    path_->setText(Q(text::FormatString(text::kStrContentsOf, {folder_.toStdString()})));
    const bool filtered = filters_->filter()->isChecked();
    if (!list_->List(folder_, filtered ? &App().workingFilter : nullptr))
        ShowFigures(
            Q(text::FormatString(text::kStrAddItemsFolderUnreadable, {folder_.toStdString()})),
            QString());
}

// ---- Adding rows ----

void AddItemsDialog::AddRows(AddChoice choice) {
    // The dialog still handles events while AddItems runs, so a second request can arrive before
    // the first has ended.
    if (busy_)
        return;
    // The rows are turned into paths up front, so the add no longer depends on the model's row
    // numbers.
    const std::vector<bool> marked = list_->MarkedRows();
    std::vector<std::string> paths;
    for (std::size_t row : ChosenRows(marked.size(), marked, choice))
        paths.push_back(contentsModel()->entry(static_cast<int>(row)).item.path);
    if (paths.empty())
        return;

    SetBusy(true);
    // A request left over from earlier work would otherwise stop this add at once.
    ClearAbortRequest();
    // One step a chosen row: a single folder (range 0..0) shows the bar busy while it is read.
    progress_->setRange(0, static_cast<int>(paths.size()) - 1);
    progress_->setValue(0);
    // Override cursors are stacked, so this one needs the matching restoreOverrideCursor below; an
    // early return between the two would leave the busy cursor on.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ShowFigures(Q(text::FormatString(text::kStrReadingFiles, {files_})),
                Q(text::FormatString(text::kStrBytes, {std::to_string(bytes_)})));

    // The filter as it stands now: the pages stay open to edits while the add runs.
    const FilterSet filter = App().workingFilter;
    AddRequest r;
    // The request only points to the selection and the local filter copy, so it must not outlive
    // this function.
    r.selection = &selection_;
    r.filter = &filter;
    r.applyFilter = filters_->filter()->isChecked();
    r.recurse = filters_->recursive()->isChecked();
    r.sorted = *settings_.sortListView != 0;
    r.itemAdded = itemAdded_;
    r.progress = [this](std::string_view files, std::string_view bytes) {
        ShowFigures(QString::fromUtf8(files.data(), static_cast<int>(files.size())),
                    QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())));
    };
    r.rowHandled = [this](std::size_t handled) { progress_->setValue(static_cast<int>(handled)); };
    // The totals go in and come back through the request. They are not recounted here, because
    // itemAdded may take an item out of the selection again.
    r.files = files_;
    r.bytes = bytes_;
    const bool completed = AddItems(host_, paths, r);
    files_ = r.files;
    bytes_ = r.bytes;

    QApplication::restoreOverrideCursor();
    ShowFigures(Q(AddResultText(completed, files_)),
                Q(text::FormatString(text::kStrBytes, {std::to_string(bytes_)})));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    // An abort meant for this add must not reach the next job.
    ClearAbortRequest();
    SetBusy(false);
    // Shown after SetBusy(false), so the dialog is back to normal behind the message. At most ten
    // names are listed: with 12 vanished the text gives the count 12, ten names and "…"; with
    // exactly ten there is no "…".
    if (!r.vanished.empty()) {
        QStringList names;
        for (std::size_t i = 0; i < r.vanished.size() && i < 10; ++i)
            names << Q(r.vanished[i]);
        if (r.vanished.size() > 10)
            names << QStringLiteral("…");
        QMessageBox::warning(
            this, windowTitle(),
            Q(text::FormatString(text::kStrAddItemsVanished,
                                 {static_cast<unsigned long>(r.vanished.size())})) +
                QStringLiteral("\n\n") + names.join(QLatin1Char('\n')));
    }
    // Disabling the list while busy took the focus away from it, so it is given back for the next
    // choice.
    Focus(contents());
}

// The first call replaces the hint for good, since nothing shows it again. Either text may be
// empty.
void AddItemsDialog::ShowFigures(const QString& files, const QString& bytes) {
    hint_->hide();
    filesText_->show();
    bytesText_->show();
    progress_->show();
    filesText_->setText(files);
    bytesText_->setText(bytes);
}

void AddItemsDialog::AskAbort() {
    // A setting of 0 skips the question and aborts straight away.
    std::uint32_t& confirm = *settings_.confirmCancel;
    if (confirm && !AskConfirmCancel(this, S(text::kStrAskAbortThread), confirm))
        return; // the add goes on
    if (!busy_)
        return; // it ended while the question was open
    RequestAbort();
    SetBusy(false);
}

// Every change of busy_ goes through here so that captions, locks and the "Add" button agree with
// it. The filter controls reach it too, through busyWanted. Refresh comes last because it reads
// the new busy_.
void AddItemsDialog::SetBusy(bool busy) {
    busy_ = busy;
    ok_->setText(S(busy ? text::kStrAbort : text::kStrOk));
    for (QWidget* w : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(list_)})
        w->setEnabled(!busy);
    // Handle 1 is the bar between tree and list; QSplitter keeps handle 0, left of the first
    // widget, hidden.
    splitter_->handle(1)->setEnabled(!busy);
    filters_->SetBusy(busy);
    Refresh();
}

void AddItemsDialog::Refresh() {
    // "Add" depends on the row count, the marks and busy_, so this has to run after any of them
    // changes.
    const auto rows = static_cast<std::size_t>(contentsModel()->rowCount());
    add_->setEnabled(!busy_ && AddChoiceEnabled(AddChoice::Marked, rows,
                                                static_cast<std::size_t>(list_->markedCount())));
}

// ---- Closing ----

void AddItemsDialog::Finish() {
    // Guards against a second pass, which would close the filters and store the settings again.
    if (finished_)
        return;
    finished_ = true;
    // Must come before CloseAddFilters, so that what is still being edited on the open page is
    // taken over first.
    currentPage()->Take();
    AppState& app = App();
    CloseAddFilters(app);
    StoreAddFolder(host_, app, kind_, folder_.toStdString());
    *settings_.recurse = filters_->recursive()->isChecked() ? 1 : 0;
    *settings_.applyFilter = filters_->filter()->isChecked() ? 1 : 0;
}

void AddItemsDialog::accept() {
    if (busy_) {
        AskAbort();
        return;
    }
    Finish();
    QDialog::accept();
}

// Cancelling also goes through Finish, so folder, filter and recursion settings are kept whichever
// way the dialog closes.
void AddItemsDialog::reject() {
    if (busy_) {
        AskAbort();
        return;
    }
    Finish();
    QDialog::reject();
}

// The event is ignored before the question is asked, so the window stays open whatever the answer.
// When idle, QDialog::closeEvent calls reject(), which leads to Finish.
void AddItemsDialog::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        AskAbort();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- Menus ----

std::unique_ptr<QMenu> AddItemsDialog::MakeDialogMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("addMenu");
    filters_->FillMenu(*menu);
    menu->addSeparator();
    Item(*menu, S(text::kStrLogin), true, [this] { Login(); });
    // Calls accept() under either caption, just as the button does.
    Item(*menu, S(busy_ ? text::kStrAbort : text::kStrOk), true, [this] { accept(); });
    AddAboutAndHelp(*menu);
    return menu;
}

// Uses the same enabling rule as the "Add" button, but for all three choices. Counts and busy_ are
// read as the menu is built, so it has to be made right before it opens.
std::unique_ptr<QMenu> AddItemsDialog::MakeContentsMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("addContentsMenu");
    const auto rows = static_cast<std::size_t>(contentsModel()->rowCount());
    const auto marked = static_cast<std::size_t>(list_->markedCount());
    QMenu* add = menu->addMenu(S(text::kStrMenuAdd));
    const bool idle = !busy_;
    Item(*add, S(text::kStrMenuAll), idle && AddChoiceEnabled(AddChoice::All, rows, marked),
         [this] { AddRows(AddChoice::All); });
    Item(*add, S(text::kStrMenuMarkedCtrlS),
         idle && AddChoiceEnabled(AddChoice::Marked, rows, marked),
         [this] { AddRows(AddChoice::Marked); });
    Item(*add, S(text::kStrMenuNotMarked),
         idle && AddChoiceEnabled(AddChoice::NotMarked, rows, marked),
         [this] { AddRows(AddChoice::NotMarked); });
    list_->FillViewAndSortMenus(*menu);
    return menu;
}

std::unique_ptr<QMenu> AddItemsDialog::MakePageMenu(FilterPageWidget* page) {
    return filters_->MakePageMenu(page);
}

void AddItemsDialog::contextMenuEvent(QContextMenuEvent* event) {
    MakeDialogMenu()->exec(event->globalPos());
}

} // namespace vaultine::gui
