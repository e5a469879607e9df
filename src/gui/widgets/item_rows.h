#pragma once
// How a row of a list view shows its item: an item of a selection (path, date, size and the
// desktop's type name) or an entry of a container listing (name, date, sizes, check value, cipher
// and compression). The texts are made when a row is painted or sorted, never stored per row.
#include <QFontMetrics>
#include <QIcon>
#include <QString>
#include <cstdint>

namespace vaultine {
struct EntryHeader;
struct FileListItem;
} // namespace vaultine

namespace vaultine::gui {

class ItemListView;

// One row: the caller's item, referred to by address (it must stay in place while the row is
// shown): an item of a selection, or the header of an entry as a listing read it, which shows its
// name from `offset` on (the part kept on extraction).
class ItemRow {
  public:
    explicit ItemRow(const FileListItem& file) : item_(&file) {}
    ItemRow(const EntryHeader& entry, std::int32_t offset)
        : item_(&entry), offset_(offset), entry_(true) {}

    const FileListItem* file() const {
        return entry_ ? nullptr : static_cast<const FileListItem*>(item_);
    }
    const EntryHeader* entry() const {
        return entry_ ? static_cast<const EntryHeader*>(item_) : nullptr;
    }
    std::int32_t offset() const { return offset_; }

  private:
    // Sixteen bytes a row: a view of a hundred thousand entries holds one each.
    const void* item_;
    std::int32_t offset_ = 0;
    bool entry_ = false;
};

QString TypeNameOf(const QString& path);
QIcon ItemIcon(const FileListItem& item);

// The name the row stands for (a selection's path, an entry's stored name).
QString RowName(const ItemRow& row);
QString RowText(const ItemRow& row, int column);
// The whole path of the row's item: a selection's path, an entry's full stored name.
QString RowToolTip(const ItemRow& row);
// `path` fitted into `width` pixels of `metrics`: the folder part is shortened first, so that the
// file name stays whole; only a name wider than all the room is shortened itself.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);
// What a number column sorts by.
std::uint64_t RowNumber(const ItemRow& row, int column);
QIcon RowIcon(const ItemRow& row);

void AddItemRow(ItemListView& view, const FileListItem& item);
void AddEntryRow(ItemListView& view, const EntryHeader& entry, int offset);

} // namespace vaultine::gui
