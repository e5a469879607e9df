#pragma once
// The engine's host in a terminal: messages on standard error, questions at the terminal when
// standard input is one, otherwise answered by the command's flags or by the safe answer.
#include "core/crypto/secret_string.h"
#include "core/host/host.h"

#include <mutex>
#include <optional>
#include <string>

namespace vaultine::cli {

bool StdinIsTerminal();
bool StderrIsTerminal();

// A text with the bytes a terminal would take as commands (control characters, C1 codes)
// written as escapes, so names from a container cannot drive the terminal.
std::string EscapeForTerminal(std::string_view text);

// Reads one line from standard input, without its line end; false at the end of input. (Through
// the C library, not iostreams: the self-extracting stub cannot afford them.)
bool ReadLine(std::string& line);

// Reads one line from the terminal without echo; nothing when there is no terminal or at the
// end of input.
std::optional<SecretString> ReadSecret(const std::string& prompt);

class TerminalHost : public Host {
  public:
    bool verbose = false;     // show the per-file status lines
    bool interactive = false; // questions go to the terminal
    bool assumeYes = false;   // wipe questions answered yes
    bool mixedKeys = false;   // adding under a key the container's entries do not take is allowed

    void ShowError(std::string_view caption, std::string_view text) override;
    void ShowInfo(std::string_view caption, std::string_view text) override;
    void AddStatusLine(std::string_view line) override;
    void ReplaceStatusLine(std::string_view line) override;
    void AddWarningLine(std::string_view line) override;
    void SetRunText(RunText, std::string_view) override {}
    bool ShowsRunTexts() const override { return false; }
    bool ShowsStatusLines() const override { return verbose; }
    bool AskQuestion(std::string_view caption, std::string_view message) override;
    bool AskConfirmCancel(std::string_view message, std::uint32_t& confirmCancel) override;
    // Not a question: a typing slip would split a container between two keys, and a script must
    // not depend on a terminal being there. The option is the answer.
    bool AskAddUnderOtherKey(std::string_view) override { return mixedKeys; }
    bool AskReplaceItem(const ItemQuestion& q, std::uint32_t& modeReplace) override;
    bool AskOverwriteFile(const ItemQuestion& q, std::uint32_t& modeOverwrite) override;
    bool AskWipeItem(const ItemQuestion& q, std::uint32_t& confirmWipe) override;
    OutputExistsAnswer AskOutputExists(const ItemQuestion& q,
                                       std::uint32_t& modeOverwrite) override;
    std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) override;

    // Writes a line to standard error, clearing the progress line first.
    void Print(std::string_view line);
    // Each line of `text` as Print shows one.
    void PrintLines(std::string_view text);
    // Shows the progress line (replaced in place).
    void Progress(std::string_view line);

    // The last error shown, so the tool can pick its exit code.
    int lastShownError = 0;

  private:
    // One character answer from the terminal among `choices`; the first is the default.
    char Ask(const std::string& question, const std::string& choices);
    std::mutex mutex_;
    bool progressShown_ = false;
};

} // namespace vaultine::cli
