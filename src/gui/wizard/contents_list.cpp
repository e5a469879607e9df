/*
 * Shows one folder's rows in either of two stacked views, an icon or list view and a details tree,
 * which work on one model and one selection. List fills the model and measures the longest name;
 * FitNames turns that measure and the current width into column and grid sizes, and runs again on
 * a resize or a change of view. SetView switches the visible widget and carries the focus over.
 * Double-clicks, menu requests and changes of the marks leave as signals, so what is done with the
 * rows is decided outside.
 */
#include "gui/wizard/contents_list.h"

#include "core/container/file_list.h"
#include "core/text/string_ids.h"
#include "gui/base/texts.h"
#include "gui/wizard/folder_contents_model.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QResizeEvent>
#include <QSet>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <functional>

namespace vaultine::gui {

namespace {

// The menu is the connection's context object, so the action's callback goes away together with
// the menu.
QAction* Check(QMenu& menu, const QString& text, bool checked, std::function<void()> act) {
    QAction* a = menu.addAction(text);
    a->setCheckable(true);
    a->setChecked(checked);
    QObject::connect(a, &QAction::triggered, &menu, std::move(act));
    return a;
}

} // namespace

ContentsList::ContentsList(QWidget* parent) : QStackedWidget(parent) {
    setMinimumSize(50, 40);
    model_ = new FolderContentsModel(this);
    listView_ = new QListView(this);
    listView_->setObjectName("contentsList");
    detailsView_ = new QTreeView(this);
    detailsView_->setObjectName("contentsDetails");
    listView_->setModel(model_);
    detailsView_->setModel(model_);
    // setModel gives each view a selection model of its own, so the sharing has to come after both
    // calls; the other way round the details view would lose the common marks.
    detailsView_->setSelectionModel(listView_->selectionModel());
    detailsView_->setRootIsDecorated(false);
    detailsView_->setItemsExpandable(false);
    detailsView_->setUniformRowHeights(true);
    detailsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    detailsView_->setSortingEnabled(true);
    // With sorting enabled, a change of the indicator also sorts the model, so this starts the
    // rows in ascending order of name.
    detailsView_->header()->setSortIndicator(FolderContentsModel::Name, Qt::AscendingOrder);
    for (int c = 0; c < 4; ++c)
        detailsView_->setColumnWidth(c, FolderContentsModel::kWidths[c]);
    // The date column holds the whole date and time in the user's format.
    if (std::optional<FileListItem> sample = MakeFileListItem("/")) {
        // The root folder's date serves as a sample text to measure. If it gives no item, the
        // column keeps the width set in the loop above.
        const int wide = detailsView_->fontMetrics().horizontalAdvance(Q(sample->dateText)) + 24;
        detailsView_->setColumnWidth(FolderContentsModel::Modified,
                                     std::max(FolderContentsModel::kWidths[1], wide));
    }
    for (QAbstractItemView* v : views()) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        addWidget(v);
        connect(v, &QAbstractItemView::doubleClicked, this, &ContentsList::addRequested);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& at) {
            // Scroll areas report this position in the coordinates of their viewport, so the
            // viewport has to do the mapping.
            emit menuRequested(v->viewport()->mapToGlobal(at));
        });
    }
    // One connection is enough for both views because they share this selection model; a second
    // one would emit marksChanged twice.
    connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ContentsList::marksChanged);
    // A model reset clears the selection without a selectionChanged signal, so it has to be
    // reported separately.
    connect(model_, &QAbstractItemModel::modelReset, this, &ContentsList::marksChanged);
    // Comes last because SetView needs both views to exist and to be in the stack.
    SetView(View::List);
}

std::vector<QAbstractItemView*> ContentsList::views() const {
    return {listView_, detailsView_};
}

QAbstractItemView* ContentsList::current() const {
    // Large icons, small icons and the list are three modes of one widget; the details have their
    // own.
    return view_ == View::Details ? static_cast<QAbstractItemView*>(detailsView_)
                                  : static_cast<QAbstractItemView*>(listView_);
}

bool ContentsList::List(const QString& folder, const FilterSet* filter) {
    // Override cursors are stacked, so each set needs its restore; a return added between the two
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool readable = model_->List(folder, filter);
    QApplication::restoreOverrideCursor();
    detailsView_->header()->setSortIndicator(model_->sortColumn(), model_->sortOrder());
    const QFontMetrics metrics = listView_->fontMetrics();
    int longest = 0;
    for (int r = 0; r < model_->rowCount(); ++r)
        longest =
            std::max(longest, metrics.horizontalAdvance(
                                  model_->data(model_->index(r, 0), Qt::DisplayRole).toString()));
    // The icon, the gap after it and the item's own margins.
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this);
    // With a longest name of 150 pixels and a style metric of 2, margin is 4 and the result is 150
    // + 16 + 12 + 12 = 190. An empty folder still gets the fixed part.
    longestName_ = longest + 16 + 3 * margin + 12;
    FitNames();
    // NoUpdate makes the first row current without marking it, so the keyboard has a starting
    // point and nothing is chosen yet.
    if (model_->rowCount() > 0)
        listView_->selectionModel()->setCurrentIndex(model_->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
    return readable;
}

// In a list 800 pixels wide, and with a minimum name width below 400, a longest name of 190 gives
// a room of 190 and one of 500 is cut to 400. Before the first listing longestName_ is 0 and the
// minimum widths apply.
void ContentsList::FitNames() {
    const int half = std::max(width() / 2, FolderContentsModel::kWidths[0]);
    const int room = std::min(longestName_, half);
    detailsView_->setColumnWidth(FolderContentsModel::Name,
                                 std::max(FolderContentsModel::kWidths[0], room));
    // The list view's columns are as wide as their widest name, up to half the list.
    if (view_ == View::List || view_ == View::SmallIcons)
        listView_->setGridSize(QSize(std::max(room, 60), listView_->fontMetrics().height() + 6));
}

void ContentsList::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    FitNames();
}

// Gives one flag for each row of the model. With rows 1 and 3 of four marked the result is false,
// true, false, true; several marked cells of one row set the same flag.
std::vector<bool> ContentsList::MarkedRows() const {
    std::vector<bool> marked(static_cast<std::size_t>(model_->rowCount()), false);
    for (const QModelIndex& i : listView_->selectionModel()->selectedIndexes())
        marked[static_cast<std::size_t>(i.row())] = true;
    return marked;
}

int ContentsList::markedCount() const {
    // The list view marks the first column of a row, the details view every column.
    QSet<int> rows;
    // Three rows marked across four columns give twelve indexes, and the set brings them down to
    // 3.
    for (const QModelIndex& i : listView_->selectionModel()->selectedIndexes())
        rows.insert(i.row());
    return static_cast<int>(rows.size());
}

void ContentsList::SetView(View view) {
    // Has to be read before view_ changes, since current() answers by view_.
    const bool hadFocus = current()->hasFocus();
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
        listView_->setWordWrap(false);
        // The list fills a column downwards before it starts the next one; small icons fill a row
        // from left to right.
        listView_->setFlow(view == View::List ? QListView::TopToBottom : QListView::LeftToRight);
        listView_->setWrapping(true);
        listView_->setUniformItemSizes(true);
        break;
    // The list view keeps its last mode while it is hidden.
    case View::Details:
        break;
    }
    // Icon mode by default lets the user drag items about. Static keeps them in place, and Adjust
    // lays them out again when the list is resized.
    listView_->setMovement(QListView::Static);
    listView_->setResizeMode(QListView::Adjust);
    FitNames();
    setCurrentWidget(current());
    // The view that had the focus is hidden now, so the focus moves to its successor; if it was
    // elsewhere, it stays there.
    if (hadFocus)
        current()->setFocus();
}

void ContentsList::SortBy(int column, Qt::SortOrder order) {
    model_->sort(column, order);
    detailsView_->header()->setSortIndicator(column, order);
}

// The check marks are taken from the state at the time of the call, so the menu has to be filled
// anew each time it is shown.
void ContentsList::FillViewAndSortMenus(QMenu& menu) {
    QMenu* view = menu.addMenu(S(text::kStrMenuView));
    auto* views = new QActionGroup(view);
    const std::pair<int, View> kViews[] = {{text::kStrMenuLargeIcons, View::LargeIcons},
                                           {text::kStrMenuSmallIcons, View::SmallIcons},
                                           {text::kStrMenuDetails, View::Details},
                                           {text::kStrMenuList, View::List}};
    for (auto [string, v] : kViews)
        views->addAction(Check(*view, S(string), view_ == v, [this, v = v] { SetView(v); }));

    QMenu* sort = menu.addMenu(S(text::kStrMenuSort));
    auto* columns = new QActionGroup(sort);
    const std::pair<int, int> kColumns[] = {{text::kStrMenuByName, FolderContentsModel::Name},
                                            {text::kStrMenuByDate, FolderContentsModel::Modified},
                                            {text::kStrMenuBySize, FolderContentsModel::Size},
                                            {text::kStrMenuByType, FolderContentsModel::Type}};
    // A new column keeps the present order, and a new order below keeps the present column.
    for (auto [string, column] : kColumns)
        columns->addAction(Check(*sort, S(string), model_->sortColumn() == column,
                                 [this, c = column] { SortBy(c, model_->sortOrder()); }));
    sort->addSeparator();
    auto* orders = new QActionGroup(sort);
    for (auto [string, order] : {std::pair{text::kStrMenuAscending, Qt::AscendingOrder},
                                 std::pair{text::kStrMenuDescending, Qt::DescendingOrder}})
        orders->addAction(Check(*sort, S(string), model_->sortOrder() == order,
                                [this, o = order] { SortBy(model_->sortColumn(), o); }));
}

} // namespace vaultine::gui
