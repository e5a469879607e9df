#pragma once
class QWidget;
namespace vaultine::gui {
// Shows the help page of a context number (or the contents for 0) in the help window.
void ShowHelp(QWidget* owner, int context);
// F1 anywhere in `window` shows the help page of `context`.
void AddHelpKey(QWidget* window, int context);
// The context number last shown; for tests.
int LastHelpContext();
} // namespace vaultine::gui
