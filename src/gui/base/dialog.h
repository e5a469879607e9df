#pragma once
// The base of the program's dialogs: F1 shows the help page of the dialog's context, its context
// menu ends with "About" and "Help", and Esc cancels it (QDialog's reject, which a dialog may
// override to give its safe answer). A dialog opens centred over the window that opened it, and
// when it closes, whichever way, that window is active again with the focus where it was.
#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QMenu;

namespace vaultine::gui {

// "About" at the end of a context menu of `owner`.
void AddAboutItem(QMenu& menu, QWidget* owner);
// "About" and "Help" (the help page of `context`) at the end of a context menu of `owner`.
void AddAboutAndHelpItems(QMenu& menu, QWidget* owner, int context);

// The help context of a dialog, or of one of its pages, that has no help: F1 does nothing there
// and the Help item is greyed.
inline constexpr int kNoHelpContext = -1;

class Dialog : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog(QWidget* owner, int helpContext = 0);

    void setVisible(bool visible) override;

    // The help page F1 and the Help item show: the dialog's own, or that of its current page.
    virtual int helpContext() const { return helpContext_; }

  protected:
    void setHelpContext(int context) { helpContext_ = context; }
    // F1 and the Help item: the help page of the context, where there is one.
    void Help();
    // "About" and "Help" at the help context, at the end of a context menu.
    void AddAboutAndHelp(QMenu& menu);
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    int helpContext_;
    bool placed_ = false;           // centred once, at its first showing
    QPointer<QWidget> focusBefore_; // the control that had the focus when the dialog opened
};

} // namespace vaultine::gui
