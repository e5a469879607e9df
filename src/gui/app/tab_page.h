#pragma once
// One tab page of the main window: the moving view of the desktop with its speed trackbar on the
// left, and a column of picture buttons, each with a bold title and a line of description.
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QSlider;
class QLabel;
class QTimer;
class QImage;
class QColor;
class QToolButton;

namespace vaultine::gui {

struct PageButton {
    int command;
    int titleString;
    int descriptionString; // 0: none
    const char* icon;      // resource path
};

class TabPage : public QWidget {
    Q_OBJECT
  public:
    // `index` selects the page (0 Wizards, 1 Settings, 2 View, 3 Info); `actions` holds the
    // command of each of its buttons, in the order of ButtonsOf.
    TabPage(int index, const std::vector<QAction*>& actions, QWidget* parent);
    ~TabPage() override;

    int index() const { return index_; }
    const std::vector<QToolButton*>& buttons() const { return buttons_; }
    QSlider* trackbar() const { return trackbar_; }

    static std::vector<PageButton> ButtonsOf(int index);
    // The Info page's button that opens the help's table of contents.
    static constexpr int kHelpContents = 2050;
    // The step delay of a trackbar position (ms); 0 means the view does not move.
    static int StepDelay(int position);
    // The remembered trackbar position of a page (5 at program start).
    static int RememberedPosition(int index);

    // Whether the platform lets the program copy the screen (X11 does; offscreen and Wayland do
    // not, and a copy there would show memory nobody wrote).
    static bool CanGrabScreen();
    // What the moving view shows where the screen cannot be copied: the program's emblem on a
    // plain panel, the emblem's top left at `emblemAt` (device-independent pixels).
    static QImage DefinedPicture(QSize size, QPoint emblemAt, qreal devicePixelRatio);
    static QColor PanelColour();
    // The moving view's label.
    QLabel* view() const { return view_; }
    // The inside of the view's frame, in the view's coordinates.
    QRect viewInside() const;

  signals:
    void contextMenuRequested(const QPoint& globalPos);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Step();
    void Poll();

    int index_;
    std::vector<QToolButton*> buttons_;
    QSlider* trackbar_;
    QLabel* view_;
    QTimer* stepTimer_;
    QTimer* pollTimer_;
    int lastPosition_;
};

} // namespace vaultine::gui
