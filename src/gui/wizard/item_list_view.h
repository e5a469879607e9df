#pragma once
// The list view of the wizards and the contents viewer: rows of texts with an icon, in four
// views (large icons, small icons, details, list), sorted by a column in either direction (a
// header click sorts, a second click on the same header reverses). Each row carries the name of
// the list item it shows. Files and folders dropped on it are passed on; the Delete key and the
// context menu are passed on too.
#include <QIcon>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <vector>

class QListView;
class QSortFilterProxyModel;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;
class QAbstractItemView;
class QMenu;

namespace vaultine::gui {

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

    // A row: its texts, what each column sorts by (the text itself when left invalid), the
    // icon, and the name of its item.
    void AddRow(const QStringList& texts, const std::vector<QVariant>& sortKeys, const QIcon& icon,
                const QString& name);
    void Clear();
    int rowCount() const;
    int selectedCount() const;
    // Item names in view order: of every row, of the selected rows, of the others.
    QStringList names() const;
    QStringList selectedNames() const;
    QStringList unselectedNames() const;
    // Removes the rows of these names; the row now standing where the last removed one stood is
    // selected.
    void RemoveRows(const QStringList& names);
    // The text of column `column` in the row of `name`.
    QString textOf(const QString& name, int column) const;
    void SetText(const QString& name, int column, const QString& text);
    void SelectAll();
    void SelectRow(int row);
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
    QStringList NamesWhere(bool selected, bool all) const;

    QStandardItemModel* model_;
    QSortFilterProxyModel* proxy_;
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
