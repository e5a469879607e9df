#pragma once
class QWidget;
namespace vaultine::gui {
// Shows the help page of a context number (or the contents for 0) in the help window.
void ShowHelp(QWidget* owner, int context);
// The context number last shown; for tests.
int LastHelpContext();
} // namespace vaultine::gui
