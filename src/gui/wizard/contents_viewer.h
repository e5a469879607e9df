#pragma once
// The contents of containers without decrypting anything: every entry of each, in one list.
// Also the row of an entry that the decryption wizard's entry list shows.
#include <QStringList>
#include <string>
#include <vector>

class QWidget;

namespace vaultine {
struct ArcEntry;
}

namespace vaultine::gui {

class ItemListView;

// The entry lists' columns and rows: the name from `offset` on, date, original and stored size,
// check value, encryption and compression.
ItemListView* NewEntryListView(QWidget* parent, bool viewer);

// The modal viewer over these containers; returns when closed.
void ShowContents(QWidget* owner, const std::vector<std::string>& containers);

} // namespace vaultine::gui
