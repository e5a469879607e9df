#pragma once
// One page of a wizard: a modal dialog with the same bottom strip on every page ("&Cancel",
// "<< &Back", "&Next >>" or "Fi&nal >>") and an optional status line with a progress bar. The
// pages are nested: a page opens the next one and waits for it; the next one ending with "back"
// leaves this page open, ending with "cancel" ends this page too, so the whole chain closes.
// Esc means the page's own Esc (back, from the second page on), the close box means cancel, and
// F1 shows the page's help.
#include "gui/base/dialog.h"

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vaultine::gui {

class GuiHost;
class ItemListView;
struct WizardSession;

class WizardPage : public Dialog {
    Q_OBJECT
  public:
    enum Result { kCancelled = 0, kBack = 1 };
    enum class Last { No, Yes };

    WizardPage(WizardSession& session, QWidget* owner, int caption, int helpContext,
               Last last = Last::No);

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    // Busy: a long loop of the page runs; "&Cancel" then asks it to stop.
    bool busy() const { return busy_; }

    // Opens `next` and waits; when it ends with "cancel" this page ends with "cancel" too.
    int Follow(WizardPage& next);
    // The last page's end: the run page runs the job, and its closing closes the wizard. False
    // when the user went back for another key: this page then stays open.
    bool RunJobAndEnd();

    // The status line: "%lu file(s) " and "%s bytes ".
    void ShowCounts(std::uint64_t files, std::uint64_t bytes);
    QProgressBar* progress() const { return progress_; }

    // The page's commands (the bottom strip's buttons, its menu's entries).
    virtual void Next() {}
    virtual void Back() { done(kBack); }
    virtual void Cancel() { done(kCancelled); }

  protected:
    WizardSession& session_;
    QVBoxLayout* body() const { return body_; }
    // Adds the status line (item count, byte total, progress bar) above the bottom strip.
    void AddStatusLine();
    // Fills `view` from the selection, with the status line and the bar going along. Every 50
    // rows the events that came meanwhile are seen to and `stop` is asked whether to end there.
    void FillFromSelection(ItemListView& view, const std::function<bool()>& stop);
    void SetBusy(bool busy);
    // The page's context menu: the page fills it; About and Help are added after.
    virtual void FillPageMenu(QMenu& menu);
    virtual void Escape() { Back(); }
    virtual void BusyChanged() {}

    void reject() override { Escape(); }
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    QLabel* filesText_ = nullptr;
    QLabel* bytesText_ = nullptr;

  private:
    bool busy_ = false;
    QVBoxLayout* body_;
    QVBoxLayout* outer_;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_;
    QPushButton* back_;
    QPushButton* next_;
};

// Shows the progress of a listing that `host` runs on `bar` (in thousandths); the connection is
// to be ended when the listing returns.
QMetaObject::Connection ShowListingOn(GuiHost& host, QProgressBar* bar);

// The read-only field that shows the log file's path: its end (the file name) in view and the
// whole path in its tooltip.
QLineEdit* LogFileField(QWidget* parent);

// The bottom strip's entries of a page menu ("&Cancel", "&Back", "&Next" or "Fi&nal").
void AddStripEntries(QMenu& menu, WizardPage& page, bool last);

} // namespace vaultine::gui
