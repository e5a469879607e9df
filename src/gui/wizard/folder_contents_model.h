#pragma once
// The rows of the Add Items dialog's contents list: the file-system objects of one folder, as
// the engine lists them through the working filter, with the columns "Name", "Modified", "Size"
// and "Type". Icons come from the platform's icon provider and type names from the MIME
// database, both looked up only for the rows a view shows.
#include "core/select/add_items.h"

#include <QAbstractTableModel>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <optional>
#include <vector>

namespace vaultine::gui {

class FolderContentsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Name = 0, Modified = 1, Size = 2, Type = 3 };
    // The widths of the columns, in pixels at the program's design size.
    static constexpr int kWidths[4] = {220, 110, 75, 150};

    explicit FolderContentsModel(QObject* parent = nullptr);

    // Lists `folder` (with `filter` when given); false when the folder could not be read, which
    // leaves the list empty.
    bool List(const QString& folder, const FilterSet* filter);
    void Clear();
    QString folder() const { return folder_; }

    const FolderEntry& entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    QString path(int row) const { return QString::fromStdString(entry(row).item.path); }
    // The row of a full path, or -1.
    int RowOf(const QString& path) const;

    // The sort column and direction the rows keep (by name, ascending, after listing).
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

  private:
    QString TypeName(int row) const;
    // Sorts by the sort column and order; returns the old row of each new row.
    std::vector<std::size_t> SortRows();

    QString folder_;
    std::vector<FolderEntry> entries_;
    mutable std::vector<std::optional<QString>> typeNames_;
    int sortColumn_ = Name;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QFileIconProvider icons_;
    QMimeDatabase mime_;
};

} // namespace vaultine::gui
