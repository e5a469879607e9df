#pragma once
// How a row of a list view shows its item: an item of a selection (path, date, size and the
// desktop's type name) or an entry of a container listing (name, date, sizes, check value, cipher
// and compression). The texts are made when a row is painted or sorted, never stored per row.
#include <QIcon>
#include <QString>
#include <cstdint>

namespace vaultine {
struct ArcEntry;
struct FileListItem;
} // namespace vaultine

namespace vaultine::gui {

class ItemListView;

// One row: the caller's item, referred to by address (it must stay in place while the row is
// shown). An entry shows its name from `offset` on: the part kept on extraction.
struct ItemRow {
    const FileListItem* file = nullptr;
    const ArcEntry* entry = nullptr;
    std::int32_t offset = 0;
};

QString TypeNameOf(const QString& path);
QIcon ItemIcon(const FileListItem& item);

// The name the row stands for (a selection's path, an entry's stored name).
QString RowName(const ItemRow& row);
QString RowText(const ItemRow& row, int column);
// What a number column sorts by.
std::uint64_t RowNumber(const ItemRow& row, int column);
QIcon RowIcon(const ItemRow& row);

void AddItemRow(ItemListView& view, const FileListItem& item);
void AddEntryRow(ItemListView& view, const ArcEntry& entry, int offset);

} // namespace vaultine::gui
