#include "gui/base/window_utils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vaultine::gui {

QSize DialogUnitsToPixels(const QWidget* widget, int width, int height) {
    QFontMetrics fm(widget->font());
    // The platform's base units: the average width of the alphabet and the font's height.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    const int baseY = fm.height();
    return QSize(width * baseX / 4, height * baseY / 8);
}

namespace {

// The room the window manager's frame takes, known once the window was framed, else estimated.
QSize FrameSize(const QWidget* window) {
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (!window->isVisible() || frame.isEmpty()) {
        const int line = QFontMetrics(window->font()).height();
        frame = QSize(line / 2, 2 * line);
    }
    return frame;
}

} // namespace

QSize FitToScreen(const QWidget* window, QSize wanted) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QSize frame = FrameSize(window);
    const QSize room = screen->availableGeometry().size() - frame;
    return wanted.boundedTo(room);
}

QString ElidePath(const QString& path, int length) {
    const qsizetype slash = path.lastIndexOf('/');
    if (path.size() < length || slash <= 0)
        return path;
    const QString name = path.mid(slash + 1);
    const qsizetype keep = std::max<qsizetype>(3, length - name.size() - 3);
    QString folder = path.left(std::min(keep, slash));
    if (const qsizetype cut = folder.lastIndexOf('/'); cut > 0)
        folder.truncate(cut);
    return folder + QStringLiteral("/\u2026/") + name;
}

void CenterWindow(QWidget* window, const QWidget* over) {
    // Over the window that holds `over`: a control's own geometry is relative to its parent.
    if (over)
        over = over->window();
    if (over && (!over->isVisible() || over == window))
        over = nullptr;
    QScreen* screen = over ? over->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect target = over ? over->frameGeometry() : area;
    QRect frame(window->frameGeometry().topLeft(), window->size() + FrameSize(window));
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

namespace {

// `again`: the second time, when the window may have moved the focus on by itself meanwhile
// (a page that puts it on a field of its choice); that choice stays.
void FocusAgain(QWidget* focus, QWidget* fallback, bool again) {
    QWidget* target = focus && focus->isVisible() ? focus : nullptr;
    QWidget* top = target ? target->window()
                          : (fallback && fallback->isVisible() ? fallback->window() : nullptr);
    if (!top || !top->isVisible())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != top && modal->isVisible())
        return; // another window is in front and keeps the focus
    const bool active = QApplication::activeWindow() == top;
    if (!active)
        top->activateWindow();
    QWidget* now = QApplication::focusWidget();
    if (again && active && now && now->window() == top)
        return;
    if (target && target->isEnabled() && now != target)
        target->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace

void GiveFocusBack(QWidget* focus, QWidget* fallback) {
    FocusAgain(focus, fallback, false);
    QTimer::singleShot(0, qApp,
                       [focus = QPointer<QWidget>(focus), fallback = QPointer<QWidget>(fallback)] {
                           FocusAgain(focus, fallback, true);
                       });
}

QPushButton* CommandButton(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

void ReturnFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace vaultine::gui
