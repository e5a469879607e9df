#pragma once
// The list view of the wizards and the contents viewer: one row per item of the caller's list
// (item_rows.h), in four views (large icons, small icons, details, list), sorted by a column in
// either direction (a header click sorts, a second click on the same header reverses). A row holds
// only where its item is; its texts are made when it is painted. Rows added are shown in batches,
// a few times a second, each with one insertion (and one sort when the list is sorted). Files and
// folders dropped on it are passed on; the Delete key and the context menu are passed on too.
#include "gui/widgets/item_rows.h"

#include <QStringList>
#include <QWidget>
#include <vector>

class QListView;
class QStackedWidget;
class QTreeView;
class QAbstractItemView;
class QMenu;

namespace vaultine::gui {

class ItemRowsModel;
class PathDelegate;

class ItemListView : public QWidget {
    Q_OBJECT
  public:
    enum class Compare { Text, Number };
    struct Column {
        int title; // string number
        int width; // pixels
        bool right = false;
        Compare compare = Compare::Text;
    };
    // The view commands of the "View" menu.
    enum View { kLargeIcons = 105, kSmallIcons = 106, kDetails = 107, kList = 108 };

    ItemListView(const std::vector<Column>& columns, QWidget* parent);

    // A row for the item; it is shown with the next batch (anything that reads the rows shows
    // the pending ones first).
    void AddRow(const ItemRow& row);
    // Shows the rows added so far now.
    void ShowAdded() const;
    void Clear();
    int rowCount() const;
    int selectedCount() const;
    // Item names in view order: of every row, of the selected rows, of the others.
    QStringList names() const;
    QStringList selectedNames() const;
    QStringList unselectedNames() const;
    // Removes the rows of these names, each name the first row in view order that carries it;
    // the row now standing where the last removed one stood is selected. The items must still be
    // there: remove the rows before the items.
    void RemoveRows(const QStringList& names);
    // Removes the rows of these very entries (one name may stand for several).
    void RemoveEntries(const std::vector<const EntryHeader*>& entries);
    // The rows marked, or those not marked, in view order.
    std::vector<ItemRow> rows(bool selected) const;
    // The name as row `row` shows it in the details view now (shortened to its column).
    QString shownName(int row) const;
    // The text of column `column` in the row of `name`.
    QString textOf(const QString& name, int column) const;
    void SelectAll();
    void SelectRow(int row);
    // Selects the rows of these names (others are left as they are), the first one current.
    void SelectNames(const QStringList& names);
    void FocusFirstRow();

    void SetView(int view);
    int view() const { return view_; }
    // Sorts by `column` in the given direction; -1 sorts by the last sort column.
    void SortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return order_; }

    void SetAcceptDrops(bool accept) { acceptDrops_ = accept; }
    QAbstractItemView* current() const;
    QTreeView* details() const { return tree_; }

  signals:
    void dropped(const QStringList& paths);
    void deleteKey();
    void menuRequested(const QPoint& globalPos);
    void rowActivated(const QString& name); // double click or Enter
    void selectionChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int RowOf(const QString& name) const;
    void FitNameColumn();
    void RemoveWhere(const std::vector<bool>& gone);

    std::vector<Column> columns_;
    ItemRowsModel* model_;
    PathDelegate* pathDelegate_ = nullptr;
    mutable std::vector<ItemRow> pending_;
    mutable bool showScheduled_ = false;
    QStackedWidget* stack_;
    QTreeView* tree_;
    QListView* icons_;
    int view_ = kDetails;
    int sortColumn_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    bool acceptDrops_ = false;
};

// The "View" and "Sort" submenus of a list view's menu; each sort entry names its column.
struct SortEntry {
    int title;
    int column;
};
std::vector<SortEntry> FileSorts(bool withType); // by Name, Date, Size (and Type)
std::vector<SortEntry> EntrySorts();             // the columns of the entry lists
void AddViewAndSortMenus(QMenu& menu, ItemListView& view, const std::vector<SortEntry>& sorts,
                         int detailsTitle = 0);

} // namespace vaultine::gui
