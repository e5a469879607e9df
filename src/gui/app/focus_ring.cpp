/*
 * Draws a frame around the focused control with one overlay widget per window. The application's
 * focusChanged signal creates the overlay when a window first needs it and calls Follow, which
 * moves the event filter to the new control. Place then works out the geometry, and does so again
 * when that control moves, resizes, shows or hides. The overlay is found again by its object name,
 * so the name set in the constructor and the one FocusRingOf searches for must match.
 */
#include "gui/app/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace vaultine::gui {

namespace {

// The ring's width and its distance from the control, in device-independent pixels.
constexpr int kWidth = 2;
constexpr int kGap = 1;

} // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setObjectName("focusRing");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::Follow(QWidget* target) {
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_)
        target_->installEventFilter(this);
    Place();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            Place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::Place() {
    QWidget* window = parentWidget();
    // mapTo below needs the window to be an ancestor of the control, so a control that now belongs
    // to another window hides the ring.
    if (!target_ || !window || !target_->isVisible() || target_ == window ||
        target_->window() != window) {
        hide();
        return;
    }
    // With 2 + 1 = 3 pixels on each side, a 100x20 control at (10, 10) gets a 106x26 ring at (7,
    // 7).
    const int grow = kWidth + kGap;
    const QRect area(target_->mapTo(window, QPoint(0, 0)), target_->size());
    setGeometry(area.adjusted(-grow, -grow, grow, grow));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the line it draws, so half its width is taken off each side to keep
    // the stroke from being clipped at the widget's edge.
    const qreal half = kWidth / 2.0;
    p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

FocusRing* FocusRingOf(QWidget* window) {
    return window ? window->findChild<FocusRing*>("focusRing", Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void InstallFocusRings() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        // Inside one window the Follow further down moves the ring; when focus leaves the window,
        // its ring has to be hidden here.
        if (old && old->window() && (!now || old->window() != now->window()))
            if (FocusRing* ring = FocusRingOf(old->window()))
                ring->Follow(nullptr);
        if (!now)
            return;
        QWidget* window = now->window();
        FocusRing* ring = FocusRingOf(window);
        if (!ring)
            ring = new FocusRing(window);
        ring->Follow(now);
    });
}

} // namespace vaultine::gui
