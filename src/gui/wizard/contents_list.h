#pragma once
// The Add Items dialog's contents list: the objects of the folder selected in the tree, shown as
// large or small icons, a list, or details with the columns "Name", "Modified", "Size" and "Type".
// Both views share one model and one selection, so the marked rows stay when the view changes.
#include <QStackedWidget>
#include <vector>

class QAbstractItemView;
class QListView;
class QMenu;
class QTreeView;

namespace vaultine {
struct FilterSet;
}

namespace vaultine::gui {

class FolderContentsModel;

class ContentsList : public QStackedWidget {
    Q_OBJECT
  public:
    enum class View { LargeIcons, SmallIcons, Details, List };

    explicit ContentsList(QWidget* parent);

    // Lists `folder` (through `filter` when given) and makes the first row current; false when
    // the folder could not be read.
    bool List(const QString& folder, const FilterSet* filter);
    void SetView(View view);
    View view() const { return view_; }
    // The view shown now, and both views (for the dialog's keys).
    QAbstractItemView* current() const;
    std::vector<QAbstractItemView*> views() const;
    FolderContentsModel* model() const { return model_; }
    // The marked rows, ascending.
    std::vector<bool> MarkedRows() const;
    int markedCount() const;
    // The "View" and "Sort" submenus of the list's menu, checked as things stand.
    void FillViewAndSortMenus(QMenu& menu);

  signals:
    // A double-click on a row: add the marked rows.
    void addRequested();
    // A right click on the list, at this global position.
    void menuRequested(const QPoint& globalPos);
    // The marks changed (the dialog enables "Add" to match).
    void marksChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SortBy(int column, Qt::SortOrder order);
    // Gives the names their room: the longest name, up to half the list's width.
    void FitNames();

    QListView* listView_ = nullptr;
    QTreeView* detailsView_ = nullptr;
    FolderContentsModel* model_ = nullptr;
    View view_ = View::List;
    int longestName_ = 0; // pixels of the longest name listed, icon and margins included
};

} // namespace vaultine::gui
