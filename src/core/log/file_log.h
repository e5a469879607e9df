#pragma once
// An append-only text file written through a private working copy and copied over its target
// when closed. Serves the program log and the list of files an encryption job wrote.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vaultine {

class Host;

struct FileLog {
    std::string workingName;      // full path of the working copy
    int fd = -1;                  // open handle of the working copy, -1 once closed
    std::mutex lock;              // one append at a time, so lines of two threads never interleave
    std::string seededFrom;       // the target the working copy started from; empty for a new list
    std::uint64_t seededSize = 0; // how many of its bytes the working copy started with
    std::uint64_t added = 0;      // lines appended since it was made
};

// Which setting a merged log belongs to.
enum class LogKind { ProgramLog = 0, EncryptedList = 1 };

// Makes the working copy (mode 0600) in `folder`, starting from the content of `target` when
// that exists. Failures are shown, not logged.
std::unique_ptr<FileLog> CreateFileLog(Host& host, std::string_view target,
                                       std::string_view folder);

// Appends `text` and CR LF as one unit. Fails without a message when there is no open log.
bool AddMsgToLog(Host& host, FileLog* log, std::string_view text);

// Called after a merge went to another name than asked, when the user agreed to store it.
using StoreMergedName = std::function<void(LogKind kind, const std::string& newName)>;

// Closes the log and writes it to `target`. A log that started from `target` appends only this
// run's lines to it, as whole lines under an exclusive lock on the file, so two programs that ran
// at once keep each other's lines; any other log replaces `target` with its working copy.
// When that fails the host is told and asked for another name (which gets the whole working copy)
// until a copy succeeds or the user cancels; only cancelling drops the lines. When the copy went to
// another name and `loggedIn`, asks whether to remember it and calls `store`. Deletes the working
// copy. Always returns true.
bool MergeAndCloseLogFile(Host& host, std::unique_ptr<FileLog> log, std::string_view target,
                          LogKind kind, bool loggedIn = false, const StoreMergedName& store = {});

// Closes the log and deletes its working copy, leaving its target as it was.
void DiscardFileLog(Host& host, std::unique_ptr<FileLog> log);

// Keeps exactly the newest `limitKb` * 1024 bytes of `file`; the file stays as it was on failure.
// Holds the file's lock while it cuts, so no append of another program falls between.
bool LimitLogFileSize(Host& host, std::string_view file, std::uint32_t limitKb);

// The default folder of the program log: $XDG_STATE_HOME/Holmcrest/Vaultine/ (by default
// ~/.local/state/...), with its trailing separator; empty when the user has no home folder.
std::string DefaultLogFolder();

} // namespace vaultine
