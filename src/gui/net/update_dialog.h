#pragma once
// "Updates from Internet": "&Start" reads the maker's update index (once a run) and its news,
// "&DownLoad" saves the installation file it names where the user chooses, with progress and
// "&Abort". The file is only saved, never run.
#include "gui/base/dialog.h"
#include "gui/base/gui_host.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vaultine::gui {

class UpdateDialog : public Dialog {
    Q_OBJECT
  public:
    explicit UpdateDialog(QWidget* owner);

    void Start();
    void Download();
    // "&Abort" and Esc: stops a running transfer (after the confirmation while it is on), or
    // closes the dialog.
    void Abort();
    bool busy() const { return busy_; }
    bool newsFetched() const { return newsFetched_; }
    bool downloaded() const { return downloaded_; }

    // The save dialog; tests replace it. Gets the suggested name, gives the chosen path or "".
    std::function<QString(QWidget*, const QString&)> chooseFile;

  protected:
    void reject() override { Abort(); }
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void Refresh();
    void SetBusy(bool busy);
    bool Watch(std::uint64_t received, std::uint64_t total, std::uint64_t bytesPerSecond);
    void ShowSaved(const QString& path);

    GuiHost host_;
    bool busy_ = false;
    bool newsFetched_ = false;
    bool downloaded_ = false;
    bool abortRequested_ = false;
    QLabel* installed_;
    QLabel* available_;
    QLineEdit* address_;
    QPlainTextEdit* news_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* start_;
    QPushButton* download_;
    QPushButton* abort_;
    QPushButton* ok_;
};

void RunUpdateDialog(QWidget* owner);

// The update's own "Confirm Cancel", on at start-up.
std::uint32_t& UpdateConfirmCancel();

} // namespace vaultine::gui
