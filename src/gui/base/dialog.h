#pragma once
// The base of the program's dialogs: F1 shows the help page of the dialog's context, its context
// menu ends with "About" and "Help", and Esc cancels it (QDialog's reject, which a dialog may
// override to give its safe answer).
#include <QDialog>

class QKeyEvent;
class QMenu;

namespace vaultine::gui {

// "About" at the end of a context menu of `owner`.
void AddAboutItem(QMenu& menu, QWidget* owner);
// "About" and "Help" (the help page of `context`) at the end of a context menu of `owner`.
void AddAboutAndHelpItems(QMenu& menu, QWidget* owner, int context);

class Dialog : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog(QWidget* owner, int helpContext = 0);

    // The help page F1 and the Help item show: the dialog's own, or that of its current page.
    virtual int helpContext() const { return helpContext_; }

  protected:
    void setHelpContext(int context) { helpContext_ = context; }
    // "About" and "Help" at the help context, at the end of a context menu.
    void AddAboutAndHelp(QMenu& menu);
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int helpContext_;
};

} // namespace vaultine::gui
