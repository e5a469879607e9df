#pragma once
// A host for callers with nobody to ask: it shows nothing, answers every question with the safe
// no, and keeps the last error text so that a failed run can still say why.
#include "core/host/host.h"

#include <string>

namespace vaultine {

class QuietHost : public Host {
  public:
    std::string lastError;

    void ShowError(std::string_view, std::string_view text) override { lastError = text; }
    void ShowInfo(std::string_view, std::string_view) override {}
    void AddStatusLine(std::string_view) override {}
    void ReplaceStatusLine(std::string_view) override {}
    void SetRunText(RunText, std::string_view) override {}
    bool ShowsRunTexts() const override { return false; }
    bool ShowsStatusLines() const override { return false; }
    bool AskQuestion(std::string_view, std::string_view) override { return false; }
    bool AskConfirmCancel(std::string_view, std::uint32_t&) override { return false; }
    bool AskAddUnderOtherKey(std::string_view) override { return false; }
    bool AskReplaceItem(const ItemQuestion&, std::uint32_t&) override { return false; }
    bool AskOverwriteFile(const ItemQuestion&, std::uint32_t&) override { return false; }
    bool AskWipeItem(const ItemQuestion&, std::uint32_t&) override { return false; }
    OutputExistsAnswer AskOutputExists(const ItemQuestion&, std::uint32_t&) override {
        return OutputExistsAnswer::Cancel;
    }
    std::optional<std::string> AskSaveFileName(const SaveFileRequest&) override {
        return std::nullopt;
    }
};

} // namespace vaultine
