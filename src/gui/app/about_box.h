#pragma once
class QWidget;
namespace vaultine::gui {
// The About box: product, version and build date, and the maker's home page.
void ShowAboutBox(QWidget* owner);
} // namespace vaultine::gui
