#pragma once
// The engine's host in the desktop program. Calls from a job's worker thread are carried to the
// user-interface thread as blocking queued calls, so the worker waits for every line and every
// answer exactly as it would for a synchronous window message, and lines stay in order.
#include "core/app/host.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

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

  signals:
    void statusLineAdded(const QString& line);
    void statusLineReplaced(const QString& line);
    void runTextChanged(int which, const QString& text);

  private:
    // Runs `call` on the user-interface thread and waits for it.
    void OnUiThread(const std::function<void()>& call);
    QPointer<QWidget> owner_;
};

} // namespace vaultine::gui
