#include "gui/app/window_utils.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vaultine::gui {

QSize DialogUnitsToPixels(const QWidget* widget, int width, int height) {
    QFontMetrics fm(widget->font());
    // The platform's base units: the average width of the alphabet and the font's height.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    const int baseY = fm.height();
    return QSize(width * baseX / 4, height * baseY / 8);
}

void CenterWindow(QWidget* window, const QWidget* over) {
    QScreen* screen = over ? over->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect target = over ? over->frameGeometry() : area;
    QRect frame = window->frameGeometry();
    frame.moveCenter(target.center());
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    window->move(frame.topLeft());
}

} // namespace vaultine::gui
