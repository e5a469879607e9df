#pragma once
// INTEGRATION PLACEHOLDER: replaced by the Add Items dialog of the add-items branch at merge.
#include "core/config/app_state.h"
#include "core/container/file_list.h"

#include <functional>

class QWidget;

namespace vaultine::gui {
class GuiHost;
void RunAddItems(QWidget* owner, GuiHost& host, WizardKind kind, FileList& selection,
                 const std::function<void(const FileListItem&)>& itemAdded);
} // namespace vaultine::gui
