#pragma once
// The engine's host in the desktop program. Status lines and run texts from a job's worker go into
// a queue that the user-interface thread drains in one batch at most ten times a second, so the
// worker never waits for the window to paint a line. Questions and message boxes are carried to
// the user-interface thread as queued calls the worker waits for; the lines queued before one are
// shown first, so everything keeps its order. While a job is torn down the worker is not made to
// wait: see Host::BeginJobTeardown.
#include "core/host/host.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vaultine::gui {

// What reached the status list since the last batch: a new text for the line shown last (before
// the new lines), then the new lines, in order.
struct StatusBatch {
    std::optional<std::string> replaceLast;
    std::vector<std::string> lines;
};

class GuiHost : public QObject, public Host {
    Q_OBJECT
  public:
    explicit GuiHost(QWidget* owner = nullptr);
    void setOwner(QWidget* owner) { owner_ = owner; }
    QWidget* owner() const { return owner_; }

    void ShowError(std::string_view caption, std::string_view text) override;
    void ShowInfo(std::string_view caption, std::string_view text) override;
    // A check-value mismatch of a decryption says in plain words what it means and, while a key
    // retry is offered, offers it (keyRetryChosen).
    void ShowFailure(int number, std::string_view caption, std::string_view text) override;
    void AddStatusLine(std::string_view line) override;
    void ReplaceStatusLine(std::string_view line) override;
    void SetRunText(RunText which, std::string_view text) override;
    bool AskQuestion(std::string_view caption, std::string_view message) override;
    bool AskConfirmCancel(std::string_view message, std::uint32_t& confirmCancel) override;
    bool AskAddUnderOtherKey(std::string_view container) override;
    bool AskReplaceItem(const ItemQuestion& q, std::uint32_t& modeReplace) override;
    bool AskOverwriteFile(const ItemQuestion& q, std::uint32_t& modeOverwrite) override;
    bool AskWipeItem(const ItemQuestion& q, std::uint32_t& confirmWipe) override;
    OutputExistsAnswer AskOutputExists(const ItemQuestion& q,
                                       std::uint32_t& modeOverwrite) override;
    std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) override;
    void Breathe() override;
    void ShowListingProgress(std::uint64_t done, std::uint64_t total) override;
    void BeginJobTeardown() override;
    void EndJobTeardown() override;

    // Shows at once what is queued (the user-interface thread's own lines do this themselves).
    void Flush();

    // Whether a failure that may come of a wrong key offers to go back for another one.
    void setOfferKeyRetry(bool offer) { offerKeyRetry_ = offer; }
    // Whether the user-interface thread is showing a question or message a worker waits for.
    bool waitingForUser() const { return answering_ > 0; }

  signals:
    void statusLinesArrived(const StatusBatch& batch);
    void runTextChanged(int which, const QString& text);
    // The user chose to try another key after a failure that may come of a wrong key.
    void keyRetryChosen();
    // A listing on the user-interface thread has read `done` of `total` bytes.
    void listingProgressed(quint64 done, quint64 total);

  private:
    struct Waiter;

    // Runs `call` on the user-interface thread and waits for it. False, without waiting further,
    // when a job teardown releases the caller; the call then never runs, or runs to no one. So
    // `call` must own everything it touches: the caller's frame may be gone by then.
    bool OnUiThread(std::function<void()> call);
    // A question on the user-interface thread with its own copy of the setting it may change;
    // the setting is written back only when the question was answered.
    template <class Answer>
    Answer Ask(Answer safe, std::uint32_t* setting,
               std::function<Answer(QWidget* owner, std::uint32_t& setting)> dialog);

    // Queues a change of the status list (a line added, or the last one replaced) or a run text;
    // from the user-interface thread it is shown at once, from another thread with the next batch.
    void QueueLine(bool replace, std::string_view line);
    void QueueRunText(int which, std::string_view text);
    // After a change was queued: the batch is shown now (user-interface thread) or soon.
    void Queued();

    static constexpr int kRunTexts = 9;
    static constexpr int kBatchMs = 100;

    QPointer<QWidget> owner_;
    bool offerKeyRetry_ = false; // user-interface thread only
    int answering_ = 0;          // user-interface thread only
    std::mutex queueMutex_;
    StatusBatch queued_;
    std::array<std::optional<std::string>, kRunTexts> runTexts_;
    bool drainPosted_ = false;
    std::mutex mutex_;
    bool tearingDown_ = false;
    std::vector<std::shared_ptr<Waiter>> waiting_;
};

} // namespace vaultine::gui
