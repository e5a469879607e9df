#pragma once
// The last page of every wizard: it shows the job's summary, starts the job on its worker,
// shows the figures once a second and watches the worker ten times a second, offers "&Abort"
// (which becomes "OK" when the job has ended) and, after an encryption, "&Mail".
#include "core/jobs/job.h"
#include "gui/base/dialog.h"

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vaultine::gui {

struct WizardSession;
struct StatusBatch;
class StatusLines;

class RunPage : public Dialog {
    Q_OBJECT
  public:
    // The page's result besides 1 (succeeded) and 0: a decryption whose key did not fit, and the
    // user chose to go back to the key page for another one.
    enum { kRetryKey = 2 };

    RunPage(WizardSession& session, QWidget* owner);
    ~RunPage() override;

    JobRun& run() { return *run_; }
    QListView* statusList() const { return status_; }
    // The status list's lines, in order.
    const std::vector<std::string>& statusLines() const;
    QPushButton* abortButton() const { return abort_; }
    QPushButton* mailButton() const { return mail_; }
    QProgressBar* progressBar() const { return progress_; }
    bool ended() const { return started_ && !run_->running(); }

    // "&Abort" while the job runs, "OK" once it has ended.
    void Press();

  protected:
    void reject() override { Press(); }
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void Start();
    void Tick();
    void Watch();
    void ShowFigures(const JobRun::Figures& f, bool final);
    void AddLines(const StatusBatch& batch);

    WizardSession& session_;
    std::unique_ptr<JobRun> run_;
    std::uint32_t confirmCancel_ = 0;
    bool started_ = false;
    bool retryKey_ = false; // the user chose another key: the page closes when the job has ended
    QLabel* input_;
    QLabel* output_;
    QLabel* logLine_;
    QLabel* algorithm_;
    QLabel* compression_;
    QLabel* bytesDone_;
    QLabel* elapsed_;
    QLabel* throughput_;
    QLabel* filesLeft_;
    QLabel* bytesLeft_;
    StatusLines* lines_;
    QListView* status_;
    QProgressBar* progress_;
    QPushButton* abort_;
    QPushButton* mail_ = nullptr;
    QTimer* second_;
    QTimer* watch_;
    std::uint64_t scale_ = 1;
    std::vector<std::string> created_; // this job's outputs
};

} // namespace vaultine::gui
