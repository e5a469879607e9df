#pragma once
// Small helpers every window uses: dialog units as the platform measured them, and centring.
#include <QSize>
#include <QString>

class QPushButton;
class QWidget;

namespace vaultine::gui {

// Dialog units to pixels with the widget's font: a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the character height.
QSize DialogUnitsToPixels(const QWidget* widget, int width, int height);

// `wanted` made smaller where needed, so that the window with its frame (title bar and borders,
// estimated from the font until the window manager has framed it) fits the available area of
// its screen.
QSize FitToScreen(const QWidget* window, QSize wanted);

// A path made shorter than `length` characters for display, as the engine's AbbreviatePath does,
// but marked with an ellipsis ("/home/user/…/report.txt"), so it never reads as a real path.
QString ElidePath(const QString& path, int length);

// Centres `window` over `over` (the screen when null or hidden), then pushes it wholly onto the
// screen.
void CenterWindow(QWidget* window, const QWidget* over);

// After a window over `focus`'s window has closed: that window is activated again and `focus`
// (its control that had the focus) gets it back; `fallback`'s window is activated when `focus`
// is gone. Done at once and once more when the events of the closing have been seen to, since a
// window manager may give the focus elsewhere meanwhile; never while another modal window is in
// front.
void GiveFocusBack(QWidget* focus, QWidget* fallback);

// A push button of a dialog's own row: its text, its object name, and no default on Enter.
QPushButton* CommandButton(QWidget* parent, const QString& text, const char* name);

// After a window that held a large list has closed: the memory it freed goes back to the system
// (the C library keeps freed small blocks for the process otherwise, and the program would stay
// at the size of the largest list it ever showed).
void ReturnFreedMemory();

} // namespace vaultine::gui
