/*
 * Shows one set of rows either as a table or as an icon list, with sorting, batched adding,
 * removal, file drops and the menus for view and sort. Both views sit on one model and one
 * selection model, so switching between them keeps rows, order and selection. New rows wait in a
 * pending list until a timer, or a method that needs them, calls ShowAdded, which appends them and
 * sorts again if a column has been chosen. Removal by name or by entry first marks rows in a
 * vector as long as the model, then hands it to RemoveWhere, which also picks the next selected
 * row. Row numbers therefore hold only until the next batch, sort or removal.
 */
#include "gui/widgets/item_list_view.h"

#include "core/text/string_ids.h"
#include "gui/base/texts.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <numeric>
#include <unordered_set>

namespace vaultine::gui {

namespace {

// How long added rows wait to be shown together.
constexpr int kBatchMs = 150;

// Web links among the URLs are left out, so an empty list means there is nothing here that can be
// taken as a file. Null data gives an empty list too.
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

// Paints the name column with its folder part shortened first, so that the file name stays whole.
class PathDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text the row `index` shows in `view`.
    QString Shown(const QAbstractItemView* view, const QModelIndex& index) const {
        // Rebuilds by hand the option a view prepares for painting, because the shortening depends
        // on the cell's rectangle, the font and the icon's width. Without an icon size set on the
        // view, 16 by 16 is assumed.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.rect = view->visualRect(index);
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        option.showDecorationSelected = true;
        initStyleOption(&option, index);
        return option.text;
    }

  protected:
    // Painting and Shown both come through here, so what Shown reports is shortened by the same
    // rule as what is drawn.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 0 || option->text.isEmpty())
            return;
        const QWidget* widget = option->widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // The room for text is the style's text rectangle less a margin on both sides and one more
        // pixel. With a rectangle of 200 and a frame margin of 2, margin is 3 and the path must
        // fit in 200 - 6 - 1 = 193 pixels.
        const int width =
            style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() -
            2 * margin - 1;
        option->text = ElidePath(option->text, option->fontMetrics, width);
    }
};

// The rows of a view, in view order; the texts come from item_rows when asked for.
class ItemRowsModel final : public QAbstractTableModel {
  public:
    ItemRowsModel(const std::vector<ItemListView::Column>& columns, QObject* parent)
        : QAbstractTableModel(parent), columns_(columns) {}

    // A valid parent has no rows, which makes this a flat table and not a tree.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const ItemRow& row = rows_[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return RowText(row, index.column());
        case Qt::ToolTipRole:
            return index.column() == 0 ? QVariant(RowToolTip(row)) : QVariant();
        case Qt::DecorationRole:
            return index.column() == 0 ? QVariant(RowIcon(row)) : QVariant();
        case Qt::TextAlignmentRole:
            return columns_[static_cast<std::size_t>(index.column())].right
                       ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant();
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        const ItemListView::Column& c = columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole)
            return S(c.title);
        if (role == Qt::TextAlignmentRole && c.right)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    const std::vector<ItemRow>& rows() const { return rows_; }

    // Takes the batch over and leaves the caller's vector empty, which ShowAdded relies on so that
    // no row is appended twice. The end of the announced range is inclusive: 3 rows added to 10
    // are announced as 10 to 12.
    void Append(std::vector<ItemRow>& added) {
        if (added.empty())
            return;
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        rows_.insert(rows_.end(), added.begin(), added.end());
        endInsertRows();
        std::vector<ItemRow>().swap(added); // a large batch's room goes back at once
    }

    void Clear() {
        beginResetModel();
        rows_.clear();
        rows_.shrink_to_fit();
        endResetModel();
    }

    // Removes the rows marked in `gone`: a few runs one by one, many at once.
    void Remove(const std::vector<bool>& gone) {
        // Neighbouring marked rows are joined, so that each run costs one removal notice. Marks on
        // rows 2, 3, 4 and 7 give the runs (2, 4) and (7, 7). The vector must have a mark for each
        // row of the model.
        std::vector<std::pair<int, int>> runs; // first, last
        for (int row = 0; row < rowCount(); ++row) {
            if (!gone[static_cast<std::size_t>(row)])
                continue;
            if (!runs.empty() && runs.back().second == row - 1)
                runs.back().second = row;
            else
                runs.emplace_back(row, row);
        }
        // Every run removed singly shifts the rows behind it and makes the views update, so beyond
        // 64 runs one reset is used. A reset drops the selection and the current row; RemoveWhere
        // selects a row again afterwards.
        if (runs.size() > 64) {
            beginResetModel();
            Keep(gone);
            endResetModel();
            return;
        }
        // Runs go from the back, so the numbers of those still to be removed stay right: taking
        // out row 7 leaves rows 2 to 4 where they were.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows({}, it->first, it->second);
            rows_.erase(rows_.begin() + it->first, rows_.begin() + it->second + 1);
            endRemoveRows();
        }
    }

    // Sorts by `column`: each row's key made once, then the rows' places sorted (stable, so
    // equal keys keep their order), the selection following its rows.
    void Sort(int column, Qt::SortOrder order) {
        // Only row numbers are sorted, not the rows themselves; afterwards places[i] is the old
        // row that belongs at position i. The column must be a valid one, as it is used as an
        // index unchecked.
        const std::size_t n = rows_.size();
        std::vector<std::uint32_t> places(n);
        std::iota(places.begin(), places.end(), 0U);
        const bool descending = order == Qt::DescendingOrder;
        if (columns_[static_cast<std::size_t>(column)].compare == ItemListView::Compare::Number) {
            std::vector<std::uint64_t> keys(n);
            for (std::size_t i = 0; i < n; ++i)
                keys[i] = RowNumber(rows_[i], column);
            // Descending swaps the operands instead of reversing the result, so rows with equal
            // keys keep their order in both directions.
            std::stable_sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
                return descending ? keys[b] < keys[a] : keys[a] < keys[b];
            });
        } else {
            std::vector<QString> keys(n);
            // Lower case keys make the text order ignore case, and making them beforehand saves
            // building the text anew at each comparison.
            for (std::size_t i = 0; i < n; ++i)
                keys[i] = RowText(rows_[i], column).toLower();
            std::stable_sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
                return descending ? keys[b] < keys[a] : keys[a] < keys[b];
            });
        }
        // This must come before the persistent indexes are read: on this signal the selection
        // model stores its ranges as persistent indexes, which are then moved along with the rows.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<ItemRow> sorted;
        sorted.reserve(n);
        // The inverse of places, from old row to new. Rows C, A, B sorted ascending give places
        // {1, 2, 0} and newPlace {2, 0, 1}, so a selection on C moves from row 0 to row 2.
        std::vector<int> newPlace(n);
        for (std::size_t i = 0; i < n; ++i) {
            sorted.push_back(rows_[places[i]]);
            newPlace[places[i]] = static_cast<int>(i);
        }
        rows_.swap(sorted);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from)
            to << index(newPlace[static_cast<std::size_t>(i.row())], i.column());
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

  private:
    // Moves the kept rows forward within the same vector, in their order, and cuts off the rest.
    // It sends no notices of its own, so it has to run between beginResetModel and endResetModel.
    void Keep(const std::vector<bool>& gone) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (!gone[i])
                rows_[out++] = rows_[i];
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(out), rows_.end());
    }

    std::vector<ItemListView::Column> columns_;
    std::vector<ItemRow> rows_;
};

ItemListView::ItemListView(const std::vector<Column>& columns, QWidget* parent)
    : QWidget(parent), columns_(columns), model_(new ItemRowsModel(columns, this)),
      stack_(new QStackedWidget(this)), tree_(new QTreeView(stack_)),
      icons_(new QListView(stack_)) {
    tree_->setModel(model_);
    tree_->setRootIsDecorated(false);
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setTextElideMode(Qt::ElideMiddle);
    // A long path keeps its file name in view; the tooltip shows it whole.
    pathDelegate_ = new PathDelegate(tree_);
    tree_->setItemDelegateForColumn(0, pathDelegate_);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionsClickable(true);
    tree_->header()->setSortIndicatorShown(false);
    tree_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The widths were measured for a font whose average character is 5 pixels wide; wider fonts
    // widen them alike, so that dates and check values still fit.
    const double scale = std::max(1.0, tree_->fontMetrics().averageCharWidth() / 5.0);
    // A number column holds ten digits whole at least (sizes, check values).
    const int digits = tree_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12;
    // Font scale and digit width set a floor together: with an average character of 10 pixels the
    // scale is 2 and a width of 80 becomes 160, and a number column still gets the width of ten
    // digits if that is more.
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        tree_->setColumnWidth(i, std::max(static_cast<int>(columns[i].width * scale),
                                          columns[i].compare == Compare::Number ? digits : 0));
    icons_->setModel(model_);
    // Has to follow setModel, which gives the view a selection model of its own. Sharing the
    // tree's lets the methods below ask only the tree about the selection, whichever view is
    // showing.
    icons_->setSelectionModel(tree_->selectionModel());
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setUniformItemSizes(true);
    stack_->addWidget(tree_);
    stack_->addWidget(icons_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    setFocusProxy(tree_);

    // A click on the column already sorted ascending turns it to descending; any other click sorts
    // ascending.
    connect(tree_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortBy(column, column == sortColumn_ && order_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder);
    });
    // One connection serves both views, since they share this selection model.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ItemListView::selectionChanged);
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(tree_), static_cast<QAbstractItemView*>(icons_)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in the coordinates of the viewport, not of the view with its
        // header, so it is the viewport that maps it to the screen.
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& at) {
            emit menuRequested(v->viewport()->mapToGlobal(at));
        });
        connect(v, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
            emit rowActivated(RowName(model_->rows()[static_cast<std::size_t>(index.row())]));
        });
        // Both objects are watched because drag and drop events reach the viewport while key
        // presses go to the view itself.
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
        v->viewport()->setAcceptDrops(true);
    }
}

// The row number counts after the waiting rows have been added and sorted in, and it must exist.
QString ItemListView::shownName(int row) const {
    ShowAdded();
    return pathDelegate_->Shown(tree_, model_->index(row, 0));
}

QAbstractItemView* ItemListView::current() const {
    return view_ == kDetails ? static_cast<QAbstractItemView*>(tree_) : icons_;
}

// The first row of a batch starts the timer and later ones join without restarting it, so a steady
// stream still shows up regularly: rows added at 0, 40 and 120 ms appear together at about 150 ms.
void ItemListView::AddRow(const ItemRow& row) {
    pending_.push_back(row);
    if (showScheduled_)
        return;
    showScheduled_ = true;
    QTimer::singleShot(kBatchMs, this, [this] { ShowAdded(); });
}

// Const so that the query methods can call it first and answer for every row added so far.
// Clearing the flag lets the next AddRow start a timer; one still running from before finds an
// empty list or shows newer rows a little early. Sorting after the append can move existing rows,
// so call this before taking row numbers.
void ItemListView::ShowAdded() const {
    showScheduled_ = false;
    if (pending_.empty())
        return;
    model_->Append(pending_);
    if (sortColumn_ >= 0)
        model_->Sort(sortColumn_, order_);
}

// The waiting rows go as well, or the timer would bring them back into the emptied list. The sort
// column stays and applies to the rows added next.
void ItemListView::Clear() {
    pending_.clear();
    model_->Clear();
}

int ItemListView::rowCount() const {
    ShowAdded();
    return model_->rowCount();
}

int ItemListView::selectedCount() const {
    ShowAdded();
    return static_cast<int>(tree_->selectionModel()->selectedRows().size());
}

namespace {

QStringList NamesOf(const std::vector<ItemRow>& rows) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(rows.size()));
    for (const ItemRow& row : rows)
        names << RowName(row);
    return names;
}

} // namespace

QStringList ItemListView::names() const {
    ShowAdded();
    return NamesOf(model_->rows());
}
QStringList ItemListView::selectedNames() const {
    return NamesOf(rows(true));
}
QStringList ItemListView::unselectedNames() const {
    return NamesOf(rows(false));
}

// Names are compared exactly, from the top of the view. Where several rows carry the name the
// first one counts, and -1 means none does.
int ItemListView::RowOf(const QString& name) const {
    ShowAdded();
    const std::vector<ItemRow>& rows = model_->rows();
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (RowName(rows[row]) == name)
            return static_cast<int>(row);
    return -1;
}

// Expects one mark per row of the model, with waiting rows already shown. If no row is marked, the
// selection stays as it is.
void ItemListView::RemoveWhere(const std::vector<bool>& gone) {
    int last = -1, removed = 0;
    for (int row = 0; row < static_cast<int>(gone.size()); ++row)
        if (gone[static_cast<std::size_t>(row)]) {
            last = row;
            ++removed;
        }
    if (removed == 0)
        return;
    model_->Remove(gone);
    // Selects the row that followed the last removed one. With rows 2, 3, 4 and 7 of 10 gone, old
    // row 8 is now row 7 - 4 + 1 = 4. If the last removed row was the bottom one, the new bottom
    // row is taken.
    if (model_->rowCount() > 0)
        SelectRow(std::min(last - removed + 1, model_->rowCount() - 1));
}

void ItemListView::RemoveRows(const QStringList& names) {
    ShowAdded();
    // One pass over the rows, each name taking the first row that carries it.
    QHash<QString, int> wanted;
    // Counts how often each name is asked for, so a repeated name removes as many rows. Two times
    // "a" against the rows a, b, a, a marks rows 0 and 2 and leaves row 3. Names without a row
    // have no effect.
    for (const QString& n : names)
        ++wanted[n];
    const std::vector<ItemRow>& rows = model_->rows();
    std::vector<bool> gone(rows.size(), false);
    for (std::size_t row = 0; row < rows.size() && !wanted.isEmpty(); ++row) {
        auto it = wanted.find(RowName(rows[row]));
        if (it == wanted.end())
            continue;
        gone[row] = true;
        if (--it.value() == 0)
            wanted.erase(it);
    }
    RemoveWhere(gone);
}

// Gives the selected rows, or with false the others, in view order. Both are split by the same
// test, so each row falls into exactly one of the two lists.
std::vector<ItemRow> ItemListView::rows(bool selected) const {
    ShowAdded();
    std::vector<ItemRow> chosen;
    const QItemSelectionModel* selection = tree_->selectionModel();
    const std::vector<ItemRow>& all = model_->rows();
    for (int row = 0; row < static_cast<int>(all.size()); ++row)
        if (selection->isRowSelected(row, QModelIndex()) == selected)
            chosen.push_back(all[static_cast<std::size_t>(row)]);
    return chosen;
}

// Matches by the address of the entry, not by name, so of several rows with one name only the
// wanted ones go. Rows without an entry always stay. The pointers must be the same ones the rows
// hold, as a copy of a header would not match.
void ItemListView::RemoveEntries(const std::vector<const EntryHeader*>& entries) {
    ShowAdded();
    const std::unordered_set<const EntryHeader*> wanted(entries.begin(), entries.end());
    const std::vector<ItemRow>& rows = model_->rows();
    std::vector<bool> gone(rows.size(), false);
    for (std::size_t row = 0; row < rows.size(); ++row)
        gone[row] = rows[row].entry() && wanted.count(rows[row].entry()) > 0;
    RemoveWhere(gone);
}

// Returns an empty text if no row has the name, which looks the same as a row whose column is
// empty.
QString ItemListView::textOf(const QString& name, int column) const {
    const int row = RowOf(name);
    return row < 0 ? QString() : RowText(model_->rows()[static_cast<std::size_t>(row)], column);
}

void ItemListView::SelectAll() {
    tree_->selectAll();
}

// A row out of range leaves the selection alone. The check calls rowCount, which shows waiting
// rows first, so the number refers to the complete list.
void ItemListView::SelectRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = model_->index(row, 0);
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
}

// Adds to the selection without clearing it, and skips names that have no row.
void ItemListView::SelectNames(const QStringList& names) {
    QModelIndex first;
    for (const QString& name : names) {
        const int row = RowOf(name);
        if (row < 0)
            continue;
        const QModelIndex index = model_->index(row, 0);
        tree_->selectionModel()->select(index,
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!first.isValid())
            first = index;
    }
    // The first row found becomes the current one, where keyboard movement starts. NoUpdate is
    // needed here, as the other flags could replace the selection just made.
    if (first.isValid())
        tree_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

// Makes the first row current without selecting it, so that the arrow keys have a place to start
// from.
void ItemListView::FocusFirstRow() {
    if (rowCount() > 0)
        tree_->selectionModel()->setCurrentIndex(model_->index(0, 0),
                                                 QItemSelectionModel::NoUpdate);
}

// The three icon kinds are settings of the same list view, so each case sets its own icon size and
// grid over those of the kind shown before.
void ItemListView::SetView(int view) {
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
        // An invalid size switches the grid off, so that items take their own width instead of the
        // grid left by another icon kind.
        icons_->setGridSize(QSize());
        break;
    // Details comes through here, and so does any unknown number, which keeps view_ at a value
    // that current() and the menu's check marks agree on.
    default:
        view_ = kDetails;
        break;
    }
    QWidget* before = stack_->currentWidget();
    stack_->setCurrentWidget(current());
    if (before && before->hasFocus())
        current()->setFocus();
}

// A negative column means the one already in use. If there is none yet, only the direction is
// kept: after SortBy(-1, Qt::DescendingOrder) nothing moves, but a column then picked from the
// sort menu is sorted descending.
void ItemListView::SortBy(int column, Qt::SortOrder order) {
    if (column < 0)
        column = sortColumn_;
    order_ = order;
    if (column < 0)
        return;
    // Set before ShowAdded, so that waiting rows come in under the new column and not the previous
    // one.
    sortColumn_ = column;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowAdded();
    model_->Sort(column, order);
    tree_->header()->setSortIndicatorShown(true);
    tree_->header()->setSortIndicator(column, order);
    QApplication::restoreOverrideCursor();
}

void ItemListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitNameColumn();
    // The view's own room is known only once the layout has given it its size.
    QTimer::singleShot(0, this, &ItemListView::FitNameColumn);
}

void ItemListView::FitNameColumn() {
    // The name takes the room the other columns leave, so they stay in view beside it.
    int others = 0;
    for (int i = 1; i < static_cast<int>(columns_.size()); ++i)
        others += tree_->columnWidth(i);
    // The name keeps at least 20 average characters. With a viewport of 600 and other columns of
    // 350 it gets 250; with others of 520 only 80 would be left, so at 6 pixels a character the
    // minimum of 120 applies and the columns run wider than the view.
    const int minimum = tree_->fontMetrics().averageCharWidth() * 20;
    tree_->setColumnWidth(0, std::max(minimum, tree_->viewport()->width() - others));
}

// Returning true keeps an event from the views. That holds for refused drags and drops too, so the
// item views' own drop handling never sees them.
bool ItemListView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events both derive from QDropEvent, so one cast serves the two.
        auto* drag = static_cast<QDropEvent*>(event);
        if (acceptDrops_ && !LocalPaths(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The paths are copied out now because the mime data belongs to the drop and cannot be
        // counted on when the queued call runs.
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

// The numbers are column positions, so they fit only a view whose columns come in this order:
// name, date, size and, if asked for, type.
std::vector<SortEntry> FileSorts(bool withType) {
    std::vector<SortEntry> sorts{
        {text::kStrMenuByName, 0}, {text::kStrMenuByDate, 1}, {text::kStrMenuBySize, 2}};
    if (withType)
        sorts.push_back({text::kStrMenuByType, 3});
    return sorts;
}

// Here the menu order differs from the column order: the third item sorts column 3 and the fourth
// column 2. A change to the view's columns needs the same change here.
std::vector<SortEntry> EntrySorts() {
    return {{text::kStrMenuByName, 0},       {text::kStrMenuByDate, 1},
            {text::kStrMenuByASize, 3},      {text::kStrMenuByOSize, 2},
            {text::kStrMenuByCrc, 4},        {text::kStrMenuByEncryption, 5},
            {text::kStrMenuByCompression, 6}};
}

// The check marks are read from the view once, while the menus are built, and do not follow later
// changes. A detailsTitle of 0 stands for the usual title. The view must outlive the call, and as
// the actions' context object it also ends their connections when it is destroyed.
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
        // Picking a column keeps the present direction, and picking a direction below passes -1 to
        // keep the present column.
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
        QAction* a = sort->addAction(S(title), &view, [&view, o = order] { view.SortBy(-1, o); });
        a->setCheckable(true);
        a->setChecked(view.sortOrder() == order);
    }
}

} // namespace vaultine::gui
