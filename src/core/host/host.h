#pragma once
// What the engine needs from whoever drives it: message boxes, the run page's status list and
// fixed texts, and the questions a job asks. The desktop program, the command-line tool and the
// tests each provide one. Calls may come from the job's worker thread; a question blocks the
// caller until it is answered.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

// The fixed texts of the run page.
enum class RunText {
    Input,
    Output,
    Algorithm,
    Compression,
    FilesLeft,
    BytesLeft,
    BytesDone,
    Elapsed,
    Throughput,
};

// The texts of an item question: the item's full path and two description lines (date and size
// of the existing item and of the incoming one).
struct ItemQuestion {
    std::string path;
    std::string existing;
    std::string incoming;
};

enum class OutputExistsAnswer { Add, New, Cancel };

// A save-file dialog: title, filter pairs ("name\0pattern\0..."), default extension and the
// name to start from.
struct SaveFileRequest {
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string startName;
};

class Host {
  public:
    virtual ~Host() = default;

    virtual void ShowError(std::string_view caption, std::string_view text) = 0;
    virtual void ShowInfo(std::string_view caption, std::string_view text) = 0;
    // A reported failure: the message `number` of the string table, filled. A host may say more
    // about the ones it knows (and offer what to do next); the rest are errors like any other.
    virtual void ShowFailure(int number, std::string_view caption, std::string_view text) {
        (void)number;
        ShowError(caption, text);
    }

    virtual void AddStatusLine(std::string_view line) = 0;
    virtual void ReplaceStatusLine(std::string_view line) = 0;
    // A line about something left out or not done while the job goes on; a host that shows only
    // some status lines shows these always.
    virtual void AddWarningLine(std::string_view line) { AddStatusLine(line); }
    virtual void SetRunText(RunText which, std::string_view text) = 0;
    // Whether run texts and status lines are shown at all: a host that shows neither spares a
    // job the texts it would make for every file (warnings are shown either way).
    virtual bool ShowsRunTexts() const { return true; }
    virtual bool ShowsStatusLines() const { return true; }

    // Yes/no question: true for yes.
    virtual bool AskQuestion(std::string_view caption, std::string_view message) = 0;
    // "Do you want to abort ...?": true for yes. `confirmCancel` is the context's "Confirm
    // Cancel" setting, which the dialog may switch off on the spot.
    virtual bool AskConfirmCancel(std::string_view message, std::uint32_t& confirmCancel) = 0;
    // Adding to `container` under a key that does not open the entries already in it: true to
    // add anyway, which leaves a container no one key opens.
    virtual bool AskAddUnderOtherKey(std::string_view container) = 0;
    // True to replace the entry; `modeReplace` may be changed to the user's future choice.
    virtual bool AskReplaceItem(const ItemQuestion& q, std::uint32_t& modeReplace) = 0;
    // True to overwrite the file; `modeOverwrite` may be changed to the user's future choice.
    virtual bool AskOverwriteFile(const ItemQuestion& q, std::uint32_t& modeOverwrite) = 0;
    // True to wipe the item; `confirmWipe` may be switched off on the spot.
    virtual bool AskWipeItem(const ItemQuestion& q, std::uint32_t& confirmWipe) = 0;
    virtual OutputExistsAnswer AskOutputExists(const ItemQuestion& q,
                                               std::uint32_t& modeOverwrite) = 0;
    // A save-file dialog; nothing when the user cancels.
    virtual std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) = 0;

    // Lets a user interface stay responsive during long loops on its own thread.
    virtual void Breathe() {}
    // How far a listing of containers has read: `done` of the `total` bytes of its containers.
    virtual void ShowListingProgress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}

    // A job is being destroyed: its driver is about to wait for the worker on the driver's own
    // thread, so nothing may wait for that thread. Until EndJobTeardown every question from
    // another thread, one already waiting included, gets its safe answer at once (no, skip,
    // cancel, no name, and yes to abort) and changes no setting; lines and messages from other
    // threads may be dropped. Hosts whose questions never wait for the driver need do nothing.
    virtual void BeginJobTeardown() {}
    virtual void EndJobTeardown() {}
};

} // namespace vaultine
