#pragma once
// Small helpers every window uses: dialog units as the platform measured them, and centring.
#include <QSize>

class QWidget;

namespace vaultine::gui {

// Dialog units to pixels with the widget's font: a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the character height.
QSize DialogUnitsToPixels(const QWidget* widget, int width, int height);

// Centres `window` over `over` (the screen when null), then pushes it wholly onto the screen.
void CenterWindow(QWidget* window, const QWidget* over);

} // namespace vaultine::gui
