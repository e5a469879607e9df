#include "gui/wizard/add_items_dialog.h"

#include "core/config/settings_store.h"
#include "core/host/abort_flag.h"
#include "core/select/filter_file.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"
#include "gui/base/gui_host.h"
#include "gui/base/help_window.h"
#include "gui/base/question_dialogs.h"
#include "gui/base/texts.h"
#include "gui/base/window_utils.h"
#include "gui/widgets/login_dialogs.h"
#include "gui/wizard/filter_pages.h"
#include "gui/wizard/folder_contents_model.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace vaultine::gui {

namespace {

// The filter pairs of a file dialog ("name\0pattern\0..."), as Qt's name filters. Patterns
// match both cases of their letters, and "*.*" means every file, as the program has always
// treated them.
QStringList NameFilters(int string) {
    QStringList parts = S(string).split(QChar(0), Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const qsizetype open = name.lastIndexOf(QLatin1String(" ("));
        if (open > 0)
            name.truncate(open);
        QString pattern = parts[i + 1];
        pattern = pattern == QLatin1String("*.*")
                      ? QStringLiteral("*")
                      : pattern.toLower() + QLatin1Char(' ') + pattern.toUpper();
        filters << QStringLiteral("%1 (%2)").arg(name, pattern);
    }
    return filters;
}

// Keypad digits act as the arrows they carry.
int KeyOf(const QKeyEvent* key) {
    if (key->modifiers() & Qt::KeypadModifier) {
        switch (key->key()) {
        case Qt::Key_2:
            return Qt::Key_Down;
        case Qt::Key_4:
            return Qt::Key_Left;
        case Qt::Key_6:
            return Qt::Key_Right;
        case Qt::Key_8:
            return Qt::Key_Up;
        default:
            break;
        }
    }
    return key->key();
}

bool Within(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

void Focus(QWidget* w) {
    if (w)
        w->setFocus(Qt::TabFocusReason);
}

QAction* Item(QMenu& menu, const QString& text, bool enabled, std::function<void()> act) {
    QAction* a = menu.addAction(text);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, &menu, std::move(act));
    return a;
}

QAction* Check(QMenu& menu, const QString& text, bool checked, bool enabled,
               std::function<void()> act) {
    QAction* a = Item(menu, text, enabled, std::move(act));
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

} // namespace

void RunAddItems(QWidget* owner, GuiHost& host, WizardKind kind, FileList& selection,
                 const std::function<void(const FileListItem&)>& itemAdded) {
    AddItemsDialog dialog(owner, host, kind, selection, itemAdded);
    dialog.exec();
}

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

    OpenAddFilters(App());
    for (const FileListItem& item : selection_) {
        ++files_;
        bytes_ += static_cast<std::uint32_t>(item.size);
    }

    // Compact spacing: the dialog must fit small screens with large fonts.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(6, 6, 6, 6);
    BuildFilterArea();
    BuildFolderArea();
    BuildStatusArea();
    auto* group = findChild<QGroupBox*>("filterGroup");
    layout->addWidget(group);
    layout->addWidget(path_);
    layout->addWidget(splitter_, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(filesText_, 2);
    status->addWidget(bytesText_, 2);
    status->addWidget(progress_, 3);
    status->addWidget(help_);
    status->addWidget(ok_);
    layout->addLayout(status);

    filter_->setChecked(*settings_.applyFilter != 0);
    recursive_->setChecked(*settings_.recurse != 0);

    QSize wanted = DialogUnitsToPixels(this, 310, 280).expandedTo(sizeHint());
    wanted.setWidth(std::max(wanted.width(), 820));
    wanted.setHeight(std::max(wanted.height(), 620));
    resize(FitToScreen(this, wanted));
    splitter_->setSizes({width() * 3 / 10, width() * 7 / 10});

    SelectFolder(Q(*settings_.addFolder));
    Refresh();
}

AddItemsDialog::~AddItemsDialog() {
    host_.setOwner(hostOwner_);
}

void AddItemsDialog::BuildFilterArea() {
    auto* group = new QGroupBox(S(text::kStrFilterGroup), this);
    group->setObjectName("filterGroup");
    // The folders and their contents take the room the filters leave.
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    tabs_ = new QTabWidget(group);
    tabs_->setObjectName("filterTabs");
    static constexpr int kTabTitles[4] = {text::kStrTabFilterName, text::kStrTabFilterDate,
                                          text::kStrTabFilterSize, text::kStrTabFilterAttrib};
    static constexpr int kTips[4] = {text::kStrTipFilterName, text::kStrTipFilterDate,
                                     text::kStrTipFilterSize, text::kStrTipFilterAttrib};
    for (int i = 0; i < 4; ++i) {
        FilterPageWidget* page =
            MakeFilterPage(static_cast<FilterPage>(i), App().workingFilter, tabs_);
        pages_[static_cast<std::size_t>(i)] = page;
        tabs_->addTab(page, S(kTabTitles[i]));
        tabs_->setTabToolTip(i, S(kTips[i]));
        for (QWidget* control : page->controls())
            control->installEventFilter(this);
        connect(page, &FilterPageWidget::menuRequested, this,
                [this, page](const QPoint& at) { MakePageMenu(page)->exec(at); });
    }
    tabs_->tabBar()->installEventFilter(this);
    connect(tabs_, &QTabWidget::currentChanged, this, &AddItemsDialog::OnTabChange);

    filter_ = new QCheckBox(S(text::kStrFilterAmp), group);
    filter_->setObjectName("filter");
    defaults_ = new QPushButton(S(text::kStrDefaultsU), group);
    defaults_->setObjectName("defaults");
    save_ = new QPushButton(S(text::kStrSaveAmp), group);
    save_->setObjectName("save");
    apply_ = new QPushButton(S(text::kStrApplyP), group);
    apply_->setObjectName("apply");
    load_ = new QPushButton(S(text::kStrLoadAmp), group);
    load_->setObjectName("load");
    saveAs_ = new QPushButton(S(text::kStrSaveAsV), group);
    saveAs_->setObjectName("saveAs");
    recursive_ = new QCheckBox(S(text::kStrRecursiveAmp), group);
    recursive_->setObjectName("recursive");

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    for (QWidget* w : std::initializer_list<QWidget*>{filter_, defaults_, save_, apply_, load_,
                                                      saveAs_, recursive_}) {
        column->addWidget(w);
        w->installEventFilter(this);
    }
    column->addStretch();
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(tabs_, 1);
    row->addLayout(column);

    // The list always shows what an add would take: switching the filter lists the folder again.
    connect(filter_, &QCheckBox::toggled, this, [this] {
        Refresh();
        if (busy_ || folder_.isEmpty())
            return;
        currentPage()->Take();
        ListCurrentFolder();
    });
    connect(defaults_, &QPushButton::clicked, this, [this] { currentPage()->Defaults(); });
    connect(save_, &QPushButton::clicked, this, [this] {
        FilterPageWidget* page = currentPage();
        page->Take();
        StoreFilterPage(host_, App().workingFilter, page->page());
    });
    connect(apply_, &QPushButton::clicked, this, &AddItemsDialog::Apply);
    connect(load_, &QPushButton::clicked, this, &AddItemsDialog::ChooseLoad);
    connect(saveAs_, &QPushButton::clicked, this, &AddItemsDialog::ChooseSaveAs);
}

void AddItemsDialog::BuildFolderArea() {
    path_ = new QLineEdit(this);
    path_->setObjectName("path");
    path_->setReadOnly(true);
    path_->setFocusPolicy(Qt::NoFocus);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("split");
    splitter_->setChildrenCollapsible(false);
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    splitter_->setHandleWidth(std::max(edge, 2) + 4);

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());
    tree_ = new QTreeView(splitter_);
    tree_->setObjectName("folders");
    tree_->setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->setHeaderHidden(true);
    tree_->setMinimumSize(50, 40);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->installEventFilter(this);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &AddItemsDialog::OnTreeSelection);
    connect(tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
        QModelIndex index = tree_->indexAt(at);
        if (index.isValid())
            tree_->setCurrentIndex(index);
        MakeDialogMenu()->exec(tree_->viewport()->mapToGlobal(at));
    });
    // The tree reads folders in the background and sorts them later, so rows come and move after
    // the start folder was selected: until the user works in the tree, it stays in view.
    auto reveal = [this] {
        if (revealing_)
            QTimer::singleShot(0, this, [this] {
                if (revealing_)
                    tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
            });
    };
    connect(folders_, &QFileSystemModel::rowsInserted, this, reveal);
    connect(folders_, &QFileSystemModel::layoutChanged, this, reveal);
    connect(folders_, &QFileSystemModel::directoryLoaded, this, reveal);
    tree_->viewport()->installEventFilter(this);
    // Expanding a large folder reads it; the wait cursor shows that something happens.
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (folders_->canFetchMore(index)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            folders_->fetchMore(index);
            QApplication::restoreOverrideCursor();
        }
    });

    model_ = new FolderContentsModel(this);
    views_ = new QStackedWidget(splitter_);
    views_->setMinimumSize(50, 40);
    listView_ = new QListView(views_);
    listView_->setObjectName("contentsList");
    detailsView_ = new QTreeView(views_);
    detailsView_->setObjectName("contentsDetails");
    listView_->setModel(model_);
    detailsView_->setModel(model_);
    detailsView_->setSelectionModel(listView_->selectionModel());
    detailsView_->setRootIsDecorated(false);
    detailsView_->setItemsExpandable(false);
    detailsView_->setUniformRowHeights(true);
    detailsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    detailsView_->setSortingEnabled(true);
    detailsView_->header()->setSortIndicator(FolderContentsModel::Name, Qt::AscendingOrder);
    for (int c = 0; c < 4; ++c)
        detailsView_->setColumnWidth(c, FolderContentsModel::kWidths[c]);
    // The date column holds the whole date and time in the user's format.
    if (std::optional<FileListItem> sample = MakeFileListItem("/")) {
        const int wide = detailsView_->fontMetrics().horizontalAdvance(Q(sample->dateText)) + 24;
        detailsView_->setColumnWidth(FolderContentsModel::Modified,
                                     std::max(FolderContentsModel::kWidths[1], wide));
    }
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(listView_),
                                 static_cast<QAbstractItemView*>(detailsView_)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->installEventFilter(this);
        views_->addWidget(v);
        connect(v, &QAbstractItemView::doubleClicked, this, [this] { AddRows(AddChoice::Marked); });
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& at) {
            MakeContentsMenu()->exec(v->viewport()->mapToGlobal(at));
        });
    }
    SetView(View::List);
    splitter_->addWidget(tree_);
    splitter_->addWidget(views_);
    splitter_->setStretchFactor(1, 1);
}

void AddItemsDialog::BuildStatusArea() {
    filesText_ = new QLabel(this);
    filesText_->setObjectName("filesText");
    bytesText_ = new QLabel(this);
    bytesText_->setObjectName("bytesText");
    for (QLabel* l : {filesText_, bytesText_})
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setTextVisible(false);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    help_ = new QPushButton(S(text::kStrHelpAmp), this);
    help_->setObjectName("help");
    ok_ = new QPushButton(S(text::kStrOk), this);
    ok_->setObjectName("ok");
    ok_->setDefault(true);
    for (QPushButton* b : {help_, ok_})
        b->installEventFilter(this);
    connect(help_, &QPushButton::clicked, this, [this] { ShowHelp(this, kHelpContext); });
    connect(ok_, &QPushButton::clicked, this, &AddItemsDialog::accept);
}

void AddItemsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterWindow(this, parentWidget());
}

FilterPageWidget* AddItemsDialog::currentPage() const {
    return pages_[static_cast<std::size_t>(std::max(tabs_->currentIndex(), 0))];
}

QAbstractItemView* AddItemsDialog::contents() const {
    return view_ == View::Details ? static_cast<QAbstractItemView*>(detailsView_)
                                  : static_cast<QAbstractItemView*>(listView_);
}

// ---- Folders and their contents ----

void AddItemsDialog::SelectFolder(const QString& wanted) {
    // The deepest existing folder of the path, as the tree can show it.
    QString path = QDir::cleanPath(QDir::isAbsolutePath(wanted) ? wanted : QDir::rootPath());
    QModelIndex index;
    while (true) {
        if (QFileInfo(path).isDir())
            index = folders_->index(path);
        if (index.isValid() || path == QDir::rootPath())
            break;
        path = QFileInfo(path).path();
    }
    if (!index.isValid())
        index = folders_->index(QDir::rootPath());
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        tree_->expand(up);
    folder_ = folders_->filePath(index);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    ListCurrentFolder();
}

void AddItemsDialog::OnTreeSelection() {
    const QString path = folders_->filePath(tree_->currentIndex());
    if (path.isEmpty() || path == folder_)
        return;
    folder_ = path;
    ListCurrentFolder();
}

void AddItemsDialog::ListCurrentFolder() {
    path_->setText(Q(text::FormatString(text::kStrContentsOf, {folder_.toStdString()})));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool readable =
        model_->List(folder_, filter_->isChecked() ? &App().workingFilter : nullptr);
    QApplication::restoreOverrideCursor();
    detailsView_->header()->setSortIndicator(model_->sortColumn(), model_->sortOrder());
    if (!readable)
        ShowFigures(
            Q(text::FormatString(text::kStrAddItemsFolderUnreadable, {folder_.toStdString()})),
            QString());
    if (model_->rowCount() > 0)
        listView_->selectionModel()->setCurrentIndex(model_->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
}

// ---- Filters ----

void AddItemsDialog::OnTabChange(int index) {
    if (index < 0)
        return;
    pages_[static_cast<std::size_t>(shownPage_)]->Take();
    shownPage_ = index;
    pages_[static_cast<std::size_t>(index)]->Show();
}

void AddItemsDialog::Apply() {
    if (busy_ || !filter_->isChecked())
        return;
    currentPage()->Take();
    ListCurrentFolder();
    ApplyAddFilter(App());
}

bool AddItemsDialog::LoadFilterFile(const QString& path) {
    SetBusy(true);
    const bool loaded = LoadFilterFromFile(host_, path.toStdString(), App().workingFilter);
    if (loaded)
        for (FilterPageWidget* page : pages_)
            page->Show();
    SetBusy(false);
    return loaded;
}

bool AddItemsDialog::SaveFilterFileAs(const QString& path) {
    currentPage()->Take();
    SetBusy(true);
    const bool saved = SaveFilterToFile(host_, path.toStdString(), App().workingFilter);
    SetBusy(false);
    return saved;
}

void AddItemsDialog::ChooseLoad() {
    if (busy_)
        return;
    QFileDialog dialog(this, S(text::kStrTitleLoadFilter), folder_);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(text::kStrFilterFlt));
    dialog.setDefaultSuffix(QStringLiteral("flt"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LoadFilterFile(dialog.selectedFiles().first());
}

void AddItemsDialog::ChooseSaveAs() {
    if (busy_)
        return;
    QFileDialog dialog(this, S(text::kStrTitleSaveFilter), folder_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(NameFilters(text::kStrFilterFlt));
    dialog.setDefaultSuffix(QStringLiteral("flt"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveFilterFileAs(dialog.selectedFiles().first());
}

void AddItemsDialog::Login() {
    AppState& app = App();
    if (!app.loggedIn &&
        LoginLater(host_, app, [this](const std::string& check) { return askLogin(this, check); }))
        TakeStoredFilter(app);
    if (app.loggedIn)
        currentPage()->TakeCurrent(app.currentFilter);
    Refresh();
}

// ---- Adding rows ----

void AddItemsDialog::AddRows(AddChoice choice) {
    if (busy_)
        return;
    const int rowCount = model_->rowCount();
    std::vector<bool> marked(static_cast<std::size_t>(rowCount), false);
    for (const QModelIndex& i : listView_->selectionModel()->selectedIndexes())
        marked[static_cast<std::size_t>(i.row())] = true;
    std::vector<std::string> paths;
    for (std::size_t row : ChosenRows(marked.size(), marked, choice))
        paths.push_back(model_->entry(static_cast<int>(row)).item.path);
    if (paths.empty())
        return;

    SetBusy(true);
    ClearAbortRequest();
    // One step a chosen row: a single folder (range 0..0) shows the bar busy while it is read.
    progress_->setRange(0, static_cast<int>(paths.size()) - 1);
    progress_->setValue(0);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ShowFigures(Q(text::FormatString(text::kStrReadingFiles, {files_})),
                Q(text::FormatString(text::kStrBytes, {std::to_string(bytes_)})));

    // The filter as it stands now: the pages stay open to edits while the add runs.
    const FilterSet filter = App().workingFilter;
    AddRequest r;
    r.selection = &selection_;
    r.filter = &filter;
    r.applyFilter = filter_->isChecked();
    r.recurse = recursive_->isChecked();
    r.sorted = *settings_.sortListView != 0;
    r.itemAdded = itemAdded_;
    r.progress = [this](std::string_view files, std::string_view bytes) {
        ShowFigures(QString::fromUtf8(files.data(), static_cast<int>(files.size())),
                    QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())));
    };
    r.rowHandled = [this](std::size_t handled) { progress_->setValue(static_cast<int>(handled)); };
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
    ClearAbortRequest();
    SetBusy(false);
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
    Focus(contents());
}

void AddItemsDialog::ShowFigures(const QString& files, const QString& bytes) {
    filesText_->setText(files);
    bytesText_->setText(bytes);
}

void AddItemsDialog::AskAbort() {
    std::uint32_t& confirm = *settings_.confirmCancel;
    if (confirm && !AskConfirmCancel(this, S(text::kStrAskAbortThread), confirm))
        return; // the add goes on
    if (!busy_)
        return; // it ended while the question was open
    RequestAbort();
    SetBusy(false);
}

void AddItemsDialog::SetBusy(bool busy) {
    busy_ = busy;
    ok_->setText(S(busy ? text::kStrAbort : text::kStrOk));
    for (QWidget* w : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(views_)})
        w->setEnabled(!busy);
    splitter_->handle(1)->setEnabled(!busy);
    Refresh();
}

void AddItemsDialog::Refresh() {
    apply_->setEnabled(filter_->isChecked() && !busy_);
    save_->setEnabled(App().loggedIn);
    load_->setEnabled(!busy_);
    saveAs_->setEnabled(!busy_);
}

// ---- Closing ----

void AddItemsDialog::Finish() {
    if (finished_)
        return;
    finished_ = true;
    currentPage()->Take();
    AppState& app = App();
    CloseAddFilters(app);
    StoreAddFolder(host_, app, kind_, folder_.toStdString());
    *settings_.recurse = recursive_->isChecked() ? 1 : 0;
    *settings_.applyFilter = filter_->isChecked() ? 1 : 0;
}

void AddItemsDialog::accept() {
    if (busy_) {
        AskAbort();
        return;
    }
    Finish();
    QDialog::accept();
}

void AddItemsDialog::reject() {
    if (busy_) {
        AskAbort();
        return;
    }
    Finish();
    QDialog::reject();
}

void AddItemsDialog::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        AskAbort();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- Views and menus ----

void AddItemsDialog::SetView(View view) {
    const bool hadFocus = contents()->hasFocus();
    view_ = view;
    switch (view) {
    case View::LargeIcons:
        listView_->setViewMode(QListView::IconMode);
        listView_->setIconSize(QSize(32, 32));
        listView_->setGridSize(QSize(96, 72));
        listView_->setWordWrap(true);
        break;
    case View::SmallIcons:
    case View::List:
        listView_->setViewMode(QListView::ListMode);
        listView_->setIconSize(QSize(16, 16));
        listView_->setGridSize(QSize());
        listView_->setWordWrap(false);
        listView_->setFlow(view == View::List ? QListView::TopToBottom : QListView::LeftToRight);
        listView_->setWrapping(true);
        listView_->setUniformItemSizes(view == View::List);
        break;
    case View::Details:
        break;
    }
    listView_->setMovement(QListView::Static);
    listView_->setResizeMode(QListView::Adjust);
    views_->setCurrentWidget(contents());
    if (hadFocus)
        contents()->setFocus();
}

std::unique_ptr<QMenu> AddItemsDialog::MakeDialogMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("addMenu");
    static constexpr int kTabItems[4] = {text::kStrMenuFilterByName, text::kStrMenuFilterByDate,
                                         text::kStrMenuFilterBySize, text::kStrMenuFilterByAttrib};
    for (int i = 0; i < 4; ++i)
        Check(*menu, S(kTabItems[i]), tabs_->currentIndex() == i, true,
              [this, i] { tabs_->setCurrentIndex(i); });
    menu->addSeparator();
    Check(*menu, S(text::kStrMenuEnableFiltering), filter_->isChecked(), true,
          [this] { filter_->toggle(); });
    Item(*menu, S(text::kStrDefaultsU), true, [this] { defaults_->click(); });
    Item(*menu, S(text::kStrSaveAmp), App().loggedIn, [this] { save_->click(); });
    Item(*menu, S(text::kStrApplyP), filter_->isChecked() && !busy_, [this] { Apply(); });
    Item(*menu, S(text::kStrMenuLoadFilter), !busy_, [this] { ChooseLoad(); });
    Item(*menu, S(text::kStrMenuSaveFilterAs), !busy_, [this] { ChooseSaveAs(); });
    Check(*menu, S(text::kStrMenuRecurseSubfolder), recursive_->isChecked(), true,
          [this] { recursive_->toggle(); });
    menu->addSeparator();
    Item(*menu, S(text::kStrLogin), true, [this] { Login(); });
    Item(*menu, S(busy_ ? text::kStrAbort : text::kStrOk), true, [this] { accept(); });
    AddAboutAndHelp(*menu);
    return menu;
}

std::unique_ptr<QMenu> AddItemsDialog::MakeContentsMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("addContentsMenu");
    const std::size_t rows = static_cast<std::size_t>(model_->rowCount());
    // The list view marks the first column of a row, the details view every column.
    QSet<int> markedRows;
    for (const QModelIndex& i : listView_->selectionModel()->selectedIndexes())
        markedRows.insert(i.row());
    const std::size_t marked = static_cast<std::size_t>(markedRows.size());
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

    QMenu* view = menu->addMenu(S(text::kStrMenuView));
    auto* views = new QActionGroup(view);
    const std::pair<int, View> kViews[] = {{text::kStrMenuLargeIcons, View::LargeIcons},
                                           {text::kStrMenuSmallIcons, View::SmallIcons},
                                           {text::kStrMenuDetails, View::Details},
                                           {text::kStrMenuList, View::List}};
    for (auto [string, v] : kViews)
        views->addAction(Check(*view, S(string), view_ == v, true, [this, v = v] { SetView(v); }));

    QMenu* sort = menu->addMenu(S(text::kStrMenuSort));
    auto* columns = new QActionGroup(sort);
    const std::pair<int, int> kColumns[] = {{text::kStrMenuByName, FolderContentsModel::Name},
                                            {text::kStrMenuByDate, FolderContentsModel::Modified},
                                            {text::kStrMenuBySize, FolderContentsModel::Size},
                                            {text::kStrMenuByType, FolderContentsModel::Type}};
    auto sortBy = [this](int column, Qt::SortOrder order) {
        model_->sort(column, order);
        detailsView_->header()->setSortIndicator(column, order);
    };
    for (auto [string, column] : kColumns)
        columns->addAction(Check(*sort, S(string), model_->sortColumn() == column, true,
                                 [this, sortBy, c = column] { sortBy(c, model_->sortOrder()); }));
    sort->addSeparator();
    auto* orders = new QActionGroup(sort);
    for (auto [string, order] : {std::pair{text::kStrMenuAscending, Qt::AscendingOrder},
                                 std::pair{text::kStrMenuDescending, Qt::DescendingOrder}})
        orders->addAction(Check(*sort, S(string), model_->sortOrder() == order, true,
                                [this, sortBy, o = order] { sortBy(model_->sortColumn(), o); }));
    return menu;
}

std::unique_ptr<QMenu> AddItemsDialog::MakePageMenu(FilterPageWidget* page) {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("filterPageMenu");
    page->FillMenu(*menu);
    menu->addSeparator();
    AddAboutAndHelpItems(*menu, this, page->helpContext());
    return menu;
}

void AddItemsDialog::contextMenuEvent(QContextMenuEvent* event) {
    MakeDialogMenu()->exec(event->globalPos());
}

// ---- Keyboard ----

void AddItemsDialog::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && AltCommand(event->key()))
        return;
    Dialog::keyPressEvent(event);
}

bool AddItemsDialog::AltCommand(int key) {
    // Where the platform gives underlined letters no shortcuts of their own, the dialog does.
    auto press = [](QAbstractButton* b) {
        if (!b->isEnabled())
            return;
        b->setFocus(Qt::ShortcutFocusReason);
        b->animateClick();
    };
    switch (key) {
    case Qt::Key_N:
    case Qt::Key_D:
    case Qt::Key_I:
    case Qt::Key_A: {
        const int tab = key == Qt::Key_N ? 0 : key == Qt::Key_D ? 1 : key == Qt::Key_I ? 2 : 3;
        tabs_->setCurrentIndex(tab);
        tabs_->tabBar()->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    case Qt::Key_F:
        press(filter_);
        return true;
    case Qt::Key_L:
        press(load_);
        return true;
    case Qt::Key_P:
        press(apply_);
        return true;
    case Qt::Key_R:
        press(recursive_);
        return true;
    case Qt::Key_S:
        press(save_);
        return true;
    case Qt::Key_U:
        press(defaults_);
        return true;
    case Qt::Key_V:
        press(saveAs_);
        return true;
    case Qt::Key_H:
        press(help_);
        return true;
    case Qt::Key_X:
        reject();
        return true;
    default:
        return false;
    }
}

std::vector<QWidget*> AddItemsDialog::Column() const {
    return {filter_, defaults_, save_, apply_, load_, saveAs_, recursive_, ok_, help_};
}

QWidget* AddItemsDialog::Neighbour(QWidget* from, int step) const {
    const std::vector<QWidget*> column = Column();
    auto at = std::find(column.begin(), column.end(), from);
    if (at == column.end())
        return nullptr;
    for (auto i = at - column.begin() + step; i >= 0 && i < static_cast<long>(column.size());
         i += step)
        if (column[static_cast<std::size_t>(i)]->isEnabled())
            return column[static_cast<std::size_t>(i)];
    return nullptr;
}

bool AddItemsDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == tree_ || watched == tree_->viewport()) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress ||
         event->type() == QEvent::Wheel))
        revealing_ = false;
    if (event->type() == QEvent::KeyPress)
        if (auto* w = qobject_cast<QWidget*>(watched);
            w && HandleKey(w, static_cast<QKeyEvent*>(event)))
            return true;
    return QDialog::eventFilter(watched, event);
}

bool AddItemsDialog::HandleKey(QWidget* watched, QKeyEvent* key) {
    const int k = KeyOf(key);
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::AltModifier && AltCommand(k))
        return true;
    const bool plain = mods == Qt::NoModifier;
    const bool backTab = k == Qt::Key_Backtab || (k == Qt::Key_Tab && mods == Qt::ShiftModifier);
    const bool forward = plain && (k == Qt::Key_Tab || k == Qt::Key_Down || k == Qt::Key_Right);
    const bool backward = backTab || (plain && (k == Qt::Key_Up || k == Qt::Key_Left));
    FilterPageWidget* page = currentPage();
    QWidget* tabBar = tabs_->tabBar();

    if (watched == tabBar) {
        if (k == Qt::Key_Tab && mods == Qt::ControlModifier) {
            tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % 4);
            return true;
        }
        if ((k == Qt::Key_Backtab || k == Qt::Key_Tab) &&
            mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            tabs_->setCurrentIndex((tabs_->currentIndex() + 3) % 4);
            return true;
        }
        if (plain && (k == Qt::Key_Tab || k == Qt::Key_Down)) {
            Focus(page->firstControl());
            return true;
        }
        if (plain && k == Qt::Key_Up) {
            Focus(page->lastControl());
            return true;
        }
        if (plain && (k == Qt::Key_Left || k == Qt::Key_Right)) {
            const int step = k == Qt::Key_Right ? 1 : 3;
            tabs_->setCurrentIndex((tabs_->currentIndex() + step) % 4);
            return true;
        }
        if (backTab) {
            Focus(help_);
            return true;
        }
        return false;
    }
    if (Within(watched, page)) {
        // Arrows belong to the fields and up-down controls; Tab walks the page.
        if (!(plain && k == Qt::Key_Tab) && !backTab)
            return false;
        const std::vector<QWidget*> chain = page->FocusChain();
        auto at = std::find(chain.begin(), chain.end(), watched);
        if (at == chain.end())
            return false;
        if (backTab)
            Focus(at == chain.begin() ? tabBar : *(at - 1));
        else
            Focus(at + 1 == chain.end() ? static_cast<QWidget*>(filter_) : *(at + 1));
        return true;
    }
    if (watched == tree_) {
        if (plain && k == Qt::Key_Tab) {
            Focus(contents());
            return true;
        }
        if (backTab) {
            Focus(recursive_);
            return true;
        }
        return false;
    }
    if (watched == listView_ || watched == detailsView_) {
        if (k == Qt::Key_S && mods == Qt::ControlModifier) {
            AddRows(AddChoice::Marked);
            return true;
        }
        if (plain && k == Qt::Key_Tab) {
            Focus(ok_);
            return true;
        }
        if (backTab) {
            Focus(tree_);
            return true;
        }
        return false;
    }
    const std::vector<QWidget*> column = Column();
    if (std::find(column.begin(), column.end(), watched) == column.end())
        return false;
    if (!forward && !backward)
        return false;
    const bool last = watched == help_;
    if (forward && last) {
        Focus(tabBar->isEnabled() ? tabBar : static_cast<QWidget*>(defaults_));
        return true;
    }
    if (backward && watched == ok_ && !backTab) {
        Focus(contents()->isEnabled() ? static_cast<QWidget*>(contents())
                                      : static_cast<QWidget*>(recursive_));
        return true;
    }
    if (backward && watched == filter_) {
        Focus(page->lastControl() ? page->lastControl() : tabBar);
        return true;
    }
    if (QWidget* next = Neighbour(watched, forward ? 1 : -1)) {
        Focus(next);
        return true;
    }
    return false;
}

} // namespace vaultine::gui
