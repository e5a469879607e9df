// INTEGRATION PLACEHOLDER: replaced by the Add Items dialog of the add-items branch at merge.
#include "gui/ui/add_items_dialog.h"

namespace vaultine::gui {
void RunAddItems(QWidget*, GuiHost&, WizardKind, FileList&,
                 const std::function<void(const FileListItem&)>&) {}
} // namespace vaultine::gui
