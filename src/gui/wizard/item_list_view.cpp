/*
 * Shows rows of text as a details table or as icons, over one shared store. Rows enter a standard
 * item model through AddRow(), and both views show it through one sorting proxy and share one
 * selection. Row numbers in the methods here are proxy rows, in the order shown, and have to be
 * mapped before they touch the source model. Callers mostly address rows by the name stored in the
 * first column. Clicks, keys and drops leave as signals, and the menu functions at the end call
 * back into SetView() and SortBy().
 */
#include "gui/wizard/item_list_view.h"

#include "core/text/string_ids.h"
#include "gui/app/texts.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace vaultine::gui {

namespace {

// The name is stored in column 0 only, the sort key in each cell that AddRow() makes. Code that
// looks up a name must therefore ask column 0.
constexpr int kNameRole = Qt::UserRole;
constexpr int kSortRole = Qt::UserRole + 1;

// Keeps the local files and folders and skips other URLs, so a drag of web links alone gives an
// empty list.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

ItemListView::ItemListView(const std::vector<Column>& columns, QWidget* parent)
    : QWidget(parent), model_(new QStandardItemModel(0, static_cast<int>(columns.size()), this)),
      proxy_(new QSortFilterProxyModel(this)), stack_(new QStackedWidget(this)),
      tree_(new QTreeView(stack_)), icons_(new QListView(stack_)) {
    proxy_->setSourceModel(model_);
    // The proxy compares the sort keys, not the texts shown, so numbers and dates can sort by
    // value.
    proxy_->setSortRole(kSortRole);
    QStringList titles;
    for (const Column& c : columns)
        titles << S(c.title);
    model_->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (columns[i].right)
            model_->horizontalHeaderItem(i)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    tree_->setModel(proxy_);
    tree_->setRootIsDecorated(false);
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setTextElideMode(Qt::ElideMiddle); // a long path keeps its file name in view
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionsClickable(true);
    // No arrow shows until SortBy() has sorted by some column.
    tree_->header()->setSortIndicatorShown(false);
    // The widths were measured for a font whose average character is 5 pixels wide; wider fonts
    // widen them alike, so that dates and check values still fit.
    const double scale = std::max(1.0, tree_->fontMetrics().averageCharWidth() / 5.0);
    // A number column holds ten digits whole at least (sizes, check values).
    const int digits = tree_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12;
    // With an average character of 7 pixels the scale is 1.4, so a width of 100 becomes 140.
    // Narrow fonts never shrink a column, because the scale is at least 1.
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        tree_->setColumnWidth(i, std::max(static_cast<int>(columns[i].width * scale),
                                          columns[i].compare == Compare::Number ? digits : 0));
    icons_->setModel(proxy_);
    // A selection model belongs to one model, so this works only because both views show the same
    // proxy. It also means that one connection to selectionChanged below serves both views.
    icons_->setSelectionModel(tree_->selectionModel());
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setResizeMode(QListView::Adjust);
    stack_->addWidget(tree_);
    stack_->addWidget(icons_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    setFocusProxy(tree_);

    // The tree's own sorting is not switched on, so a header click sorts only through this
    // handler. A second click on a column sorted ascending turns it to descending; any other click
    // sorts ascending.
    connect(tree_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortBy(column, column == sortColumn_ && order_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder);
    });
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ItemListView::selectionChanged);
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(tree_), static_cast<QAbstractItemView*>(icons_)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position comes in viewport coordinates, which in the table start below the header,
        // so the viewport and not the view has to map it.
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& at) {
            emit menuRequested(v->viewport()->mapToGlobal(at));
        });
        connect(v, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
            // The activated cell may be in any column, but the name is found in column 0 of its
            // row.
            emit rowActivated(proxy_->index(index.row(), 0).data(kNameRole).toString());
        });
        // The view receives the keys and its viewport the drags and drops, so eventFilter() has to
        // watch both.
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
        v->viewport()->setAcceptDrops(true);
    }
}

QAbstractItemView* ItemListView::current() const {
    return view_ == kDetails ? static_cast<QAbstractItemView*>(tree_) : icons_;
}

// Needs at least one text, since the icon and the name go on the first cell. The cells are
// completed before the row is appended, so a sorted proxy can place it by its keys at once.
void ItemListView::AddRow(const QStringList& texts, const std::vector<QVariant>& sortKeys,
                          const QIcon& icon, const QString& name) {
    QList<QStandardItem*> row;
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QStandardItem(texts[i]);
        item->setEditable(false);
        QVariant key = i < static_cast<int>(sortKeys.size()) ? sortKeys[i] : QVariant();
        // A missing or invalid key falls back to the text in lower case, which sorts without
        // regard to case. A number column needs real keys, as by text "10" would come before "9".
        item->setData(key.isValid() ? key : QVariant(texts[i].toLower()), kSortRole);
        // Cells follow the alignment of their column's header, which the constructor set.
        if (model_->horizontalHeaderItem(i) &&
            model_->horizontalHeaderItem(i)->textAlignment() & Qt::AlignRight)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row << item;
    }
    row.front()->setIcon(icon);
    row.front()->setData(name, kNameRole);
    model_->appendRow(row);
}

void ItemListView::Clear() {
    // Removes the rows only. Clearing the whole model would also drop the header items, from which
    // AddRow() reads the alignment.
    model_->removeRows(0, model_->rowCount());
}

int ItemListView::rowCount() const {
    return model_->rowCount();
}

int ItemListView::selectedCount() const {
    return static_cast<int>(tree_->selectionModel()->selectedRows().size());
}

// Gives the names in the order shown. With `all` set, `selected` plays no part.
QStringList ItemListView::NamesWhere(bool selected, bool all) const {
    QStringList names;
    const QItemSelectionModel* selection = tree_->selectionModel();
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex index = proxy_->index(row, 0);
        if (all || selection->isRowSelected(row, QModelIndex()) == selected)
            names << index.data(kNameRole).toString();
    }
    return names;
}

QStringList ItemListView::names() const {
    return NamesWhere(false, true);
}
QStringList ItemListView::selectedNames() const {
    return NamesWhere(true, false);
}
QStringList ItemListView::unselectedNames() const {
    return NamesWhere(false, false);
}

// Returns a row of the proxy, which is valid only until rows are sorted, added or removed. If
// several rows carry the name, the first one shown is found.
int ItemListView::RowOf(const QString& name) const {
    for (int row = 0; row < proxy_->rowCount(); ++row)
        if (proxy_->index(row, 0).data(kNameRole).toString() == name)
            return row;
    return -1;
}

void ItemListView::RemoveRows(const QStringList& names) {
    // One pass over the rows, from the bottom, each name taking the first row that carries it.
    QHash<QString, int> wanted;
    for (const QString& n : names)
        ++wanted[n];
    std::vector<int> rows;
    for (int row = 0; row < proxy_->rowCount() && !wanted.isEmpty(); ++row) {
        const QString n = proxy_->index(row, 0).data(kNameRole).toString();
        auto it = wanted.find(n);
        if (it == wanted.end())
            continue;
        rows.push_back(row);
        if (--it.value() == 0)
            wanted.erase(it);
    }
    int last = -1;
    // Going upwards keeps the row numbers still to be removed valid, since a removal shifts only
    // the rows below it.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        model_->removeRow(proxy_->mapToSource(proxy_->index(*it, 0)).row());
        last = std::max(last, *it);
    }
    // Selects the row that followed the last one removed. With rows 2 and 4 of six removed, last
    // is 4 and 4 - 2 + 1 = 3, where the old row 5 now stands. If nothing followed, the new last
    // row is taken.
    if (last >= 0 && proxy_->rowCount() > 0)
        SelectRow(std::min(last - static_cast<int>(rows.size()) + 1, proxy_->rowCount() - 1));
}

QString ItemListView::textOf(const QString& name, int column) const {
    const int row = RowOf(name);
    return row < 0 ? QString() : proxy_->index(row, column).data().toString();
}

void ItemListView::SetText(const QString& name, int column, const QString& text) {
    const int row = RowOf(name);
    if (row < 0)
        return;
    // The source index stays on the same cell even if the proxy moves the row after the first
    // change, so both values reach the same item.
    const QModelIndex source = proxy_->mapToSource(proxy_->index(row, column));
    model_->setData(source, text);
    // From here on the cell sorts by its new text, in place of any key given to AddRow().
    model_->setData(source, text.toLower(), kSortRole);
}

void ItemListView::SelectAll() {
    tree_->selectAll();
}

// A row out of range is ignored and leaves the selection as it was.
void ItemListView::SelectRow(int row) {
    if (row < 0 || row >= proxy_->rowCount())
        return;
    const QModelIndex index = proxy_->index(row, 0);
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
}

// Makes the first row current without selecting it, so the keyboard has a place to start from.
void ItemListView::FocusFirstRow() {
    if (proxy_->rowCount() > 0)
        tree_->selectionModel()->setCurrentIndex(proxy_->index(0, 0),
                                                 QItemSelectionModel::NoUpdate);
}

void ItemListView::SetView(int view) {
    // Set before the switch because current() reads it to pick the page of the stack.
    view_ = view;
    switch (view) {
    case kLargeIcons:
        icons_->setViewMode(QListView::IconMode);
        icons_->setIconSize(QSize(32, 32));
        icons_->setWordWrap(true);
        icons_->setGridSize(QSize(120, 64));
        break;
    case kSmallIcons:
        icons_->setViewMode(QListView::ListMode);
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWrapping(true);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize(200, 22));
        break;
    case kList:
        icons_->setViewMode(QListView::ListMode);
        icons_->setFlow(QListView::TopToBottom);
        icons_->setWrapping(true);
        icons_->setIconSize(QSize(16, 16));
        // An empty size takes back the fixed grid that another icon view may have set, so the
        // items are laid out by their own size.
        icons_->setGridSize(QSize());
        break;
    default:
        // An unknown value ends up as the details view, so view() does not report a kind that is
        // not shown.
        view_ = kDetails;
        break;
    }
    QWidget* before = stack_->currentWidget();
    stack_->setCurrentWidget(current());
    if (before && before->hasFocus())
        current()->setFocus();
}

// A negative column means the present one, as the menu's ascending and descending items pass it.
// If that is negative too, the order is only remembered and nothing is sorted.
void ItemListView::SortBy(int column, Qt::SortOrder order) {
    if (column < 0)
        column = sortColumn_;
    order_ = order;
    if (column < 0)
        return;
    sortColumn_ = column;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    proxy_->sort(column, order);
    tree_->header()->setSortIndicatorShown(true);
    tree_->header()->setSortIndicator(column, order);
    QApplication::restoreOverrideCursor();
}

void ItemListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The name takes the room the other columns leave, so they stay in view beside it.
    int others = 0;
    for (int i = 1; i < model_->columnCount(); ++i)
        others += tree_->columnWidth(i);
    const int minimum = tree_->fontMetrics().averageCharWidth() * 20;
    // With a viewport of 600 pixels and 335 taken by the other columns, the name gets 265. It
    // never falls below 20 average characters; then the columns may be wider than the viewport.
    tree_->setColumnWidth(0, std::max(minimum, tree_->viewport()->width() - others));
}

bool ItemListView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events both derive from QDropEvent, so one cast reads the data of either.
        auto* drag = static_cast<QDropEvent*>(event);
        if (acceptDrops_ && !LocalPaths(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        // Returning true here too keeps the event from the views, so their own drag handling does
        // not decide about it.
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalPaths(drop->mimeData());
        if (!acceptDrops_ || paths.isEmpty())
            return true;
        drop->acceptProposedAction();
        // After the drop has ended: taking in a folder runs a loop of its own.
        QMetaObject::invokeMethod(
            this, [this, paths] { emit dropped(paths); }, Qt::QueuedConnection);
        return true;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
            (watched == tree_ || watched == icons_)) {
            emit deleteKey();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The numbers are columns of the view, so a list using these entries must have name, date, size
// and, if asked for, type in columns 0 to 3.
std::vector<SortEntry> FileSorts(bool withType) {
    std::vector<SortEntry> sorts{
        {text::kStrMenuByName, 0}, {text::kStrMenuByDate, 1}, {text::kStrMenuBySize, 2}};
    if (withType)
        sorts.push_back({text::kStrMenuByType, 3});
    return sorts;
}

// The menu's order differs from that of the columns: column 3 is listed before column 2.
std::vector<SortEntry> EntrySorts() {
    return {{text::kStrMenuByName, 0},       {text::kStrMenuByDate, 1},
            {text::kStrMenuByASize, 3},      {text::kStrMenuByOSize, 2},
            {text::kStrMenuByCrc, 4},        {text::kStrMenuByEncryption, 5},
            {text::kStrMenuByCompression, 6}};
}

// The check marks show the state at the time of the call, so the menus have to be built anew for
// each opening. The view must outlive the call; as the receiver of the actions it ends their
// connections when it is destroyed.
void AddViewAndSortMenus(QMenu& menu, ItemListView& view, const std::vector<SortEntry>& sorts,
                         int detailsTitle) {
    QMenu* views = menu.addMenu(S(text::kStrMenuView));
    const std::pair<int, int> kinds[] = {
        {text::kStrMenuLargeIcons, ItemListView::kLargeIcons},
        {text::kStrMenuSmallIcons, ItemListView::kSmallIcons},
        {detailsTitle ? detailsTitle : text::kStrMenuDetails, ItemListView::kDetails},
        {text::kStrMenuList, ItemListView::kList}};
    for (const auto& [title, kind] : kinds) {
        QAction* a =
            views->addAction(S(title), &view, [&view, kind = kind] { view.SetView(kind); });
        a->setCheckable(true);
        a->setChecked(view.view() == kind);
    }
    QMenu* sort = menu.addMenu(S(text::kStrMenuSort));
    for (const SortEntry& e : sorts) {
        // The column is copied into the action, as `sorts` may be gone when it is triggered. The
        // direction is read from the view at that moment.
        QAction* a = sort->addAction(S(e.title), &view,
                                     [&view, c = e.column] { view.SortBy(c, view.sortOrder()); });
        a->setCheckable(true);
        a->setChecked(view.sortColumn() == e.column);
    }
    sort->addSeparator();
    const std::pair<int, Qt::SortOrder> orders[] = {
        {text::kStrMenuAscending, Qt::AscendingOrder},
        {text::kStrMenuDescending, Qt::DescendingOrder}};
    for (const auto& [title, order] : orders) {
        // Passing -1 changes the direction and keeps the column.
        QAction* a = sort->addAction(S(title), &view, [&view, o = order] { view.SortBy(-1, o); });
        a->setCheckable(true);
        a->setChecked(view.sortOrder() == order);
    }
}

} // namespace vaultine::gui
