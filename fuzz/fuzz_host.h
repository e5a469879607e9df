/*
 * Lets code that needs a Host run with no user present: messages, status lines and run text are
 * dropped, and each question returns at once with a fixed refusal.
 */
#pragma once
// A host that shows nothing and answers every question with no, for the fuzz targets.
#include "core/app/host.h"

namespace vaultine::fuzz {

class SilentHost : public Host {
  public:
    void ShowError(std::string_view, std::string_view) override {}
    void ShowInfo(std::string_view, std::string_view) override {}
    void AddStatusLine(std::string_view) override {}
    void ReplaceStatusLine(std::string_view) override {}
    void SetRunText(RunText, std::string_view) override {}
    bool AskQuestion(std::string_view, std::string_view) override { return false; }
    // The number passed by reference is left unwritten, here and in the item questions below, so
    // the caller's variable keeps the value it had before the call.
    bool AskConfirmCancel(std::string_view, std::uint32_t&) override { return false; }
    bool AskReplaceItem(const ItemQuestion&, std::uint32_t&) override { return false; }
    bool AskOverwriteFile(const ItemQuestion&, std::uint32_t&) override { return false; }
    bool AskWipeItem(const ItemQuestion&, std::uint32_t&) override { return false; }
    OutputExistsAnswer AskOutputExists(const ItemQuestion&, std::uint32_t&) override {
        return OutputExistsAnswer::Cancel;
    }
    // Declining gives an empty optional, not an empty string, so a caller must test the result
    // before reading a name from it.
    std::optional<std::string> AskSaveFileName(const SaveFileRequest&) override {
        return std::nullopt;
    }
};

} // namespace vaultine::fuzz
