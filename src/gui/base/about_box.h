#pragma once
#include <QString>

class QWidget;
namespace vaultine::gui {
// The About box: product, version and build date, and the maker's home page.
void ShowAboutBox(QWidget* owner);
// The program's build time as the C library's 24-character ctime text.
QString BuildDate();
} // namespace vaultine::gui
