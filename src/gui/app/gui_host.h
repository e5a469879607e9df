#pragma once
// The engine's host in the desktop program. Calls from a job's worker thread are carried to the
// user-interface thread as queued calls the worker waits for, so it waits for every line and every
// answer exactly as it would for a synchronous window message, and lines stay in order. While a
// job is torn down the worker is not made to wait: see Host::BeginJobTeardown.
#include "core/host/host.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vaultine::gui {

class GuiHost : public QObject, public Host {
    Q_OBJECT
  public:
    explicit GuiHost(QWidget* owner = nullptr);
    void setOwner(QWidget* owner) { owner_ = owner; }
    QWidget* owner() const { return owner_; }

    void ShowError(std::string_view caption, std::string_view text) override;
    void ShowInfo(std::string_view caption, std::string_view text) override;
    void AddStatusLine(std::string_view line) override;
    void ReplaceStatusLine(std::string_view line) override;
    void SetRunText(RunText which, std::string_view text) override;
    bool AskQuestion(std::string_view caption, std::string_view message) override;
    bool AskConfirmCancel(std::string_view message, std::uint32_t& confirmCancel) override;
    bool AskReplaceItem(const ItemQuestion& q, std::uint32_t& modeReplace) override;
    bool AskOverwriteFile(const ItemQuestion& q, std::uint32_t& modeOverwrite) override;
    bool AskWipeItem(const ItemQuestion& q, std::uint32_t& confirmWipe) override;
    OutputExistsAnswer AskOutputExists(const ItemQuestion& q,
                                       std::uint32_t& modeOverwrite) override;
    std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) override;
    void Breathe() override;
    void BeginJobTeardown() override;
    void EndJobTeardown() override;

  signals:
    void statusLineAdded(const QString& line);
    void statusLineReplaced(const QString& line);
    void runTextChanged(int which, const QString& text);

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

    QPointer<QWidget> owner_;
    std::mutex mutex_;
    bool tearingDown_ = false;
    std::vector<std::shared_ptr<Waiter>> waiting_;
};

} // namespace vaultine::gui
