#pragma once
// How an item of a selection shows in a list view: its texts (path, date, size and the desktop's
// type name), its icon, and what each column sorts by.
#include <QIcon>
#include <QString>
#include <QStringList>

namespace vaultine {
struct FileListItem;
}

namespace vaultine::gui {

class ItemListView;

QString TypeNameOf(const QString& path);
QIcon ItemIcon(const FileListItem& item);
// The first `columns` texts of the item's row.
QStringList ItemRowTexts(const FileListItem& item, int columns);
void AddItemRow(ItemListView& view, const FileListItem& item, int columns);

} // namespace vaultine::gui
