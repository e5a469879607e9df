#pragma once
// A visible ring around the control that has the keyboard focus, in every window of the program,
// whatever the style draws (or does not draw) for focus itself.
#include <QPointer>
#include <QWidget>

namespace vaultine::gui {

class FocusRing : public QWidget {
    Q_OBJECT
  public:
    explicit FocusRing(QWidget* window);
    // The control the ring is around, or none.
    QWidget* target() const { return target_; }
    void Follow(QWidget* target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void Place();
    QPointer<QWidget> target_;
};

// Makes every window show a ring around its focused control; once per application.
void InstallFocusRings();

// The ring of a window, if one was made.
FocusRing* FocusRingOf(QWidget* window);

} // namespace vaultine::gui
