#pragma once
// The one way the engine creates or replaces a file: the data goes to a file in the target's own
// folder that has no name yet (O_TMPFILE) or, where the file system cannot do that, a hidden
// temporary name that is removed on every failure path; only complete data is given the target's
// name, in one step, so a reader sees the old file or the new one and never half of either. A
// crash or kill leaves at most an unnamed file, which the file system reclaims by itself.
#include "core/io/fd_io.h"

#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vaultine {

// The one way the program makes a new file under a name of its own choosing: `prefix`, random
// letters and `suffix`, created exclusively (mode 0600, links not followed) in the folder open as
// `folderFd`. The name goes to `name`; no descriptor (errno set) when it cannot be made.
UniqueFd CreateUniqueFile(int folderFd, std::string_view prefix, std::string_view suffix,
                          std::string& name);

// Whether the data and the new name reach the disk before Commit returns. Deferred leaves that to
// the caller (one syncfs for a job that writes thousands of small files).
enum class Durability { Sync, Deferred };

// A mode for CommitAt: the file keeps the mode it was given already.
inline constexpr mode_t kModeAsSet = static_cast<mode_t>(-1);

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile() { Discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Opens the new file in `folder` (a path; "" is the current folder). Returns 0 or the errno.
    int Open(std::string_view folder);
    // The same in the folder open as `folderFd`, which the file keeps its own descriptor of.
    // With `mode` (one CreationMode gave) the file gets that mode: an unnamed file is made with
    // it, which spares a change of mode per file; a named one gets it when committed.
    int OpenAt(int folderFd, mode_t mode = kModeAsSet);
    // Opens the new file in the folder of `target`, the usual case.
    int OpenFor(std::string_view target);

    int fd() const { return fd_.get(); }
    bool open() const { return static_cast<bool>(fd_); }
    // The file's temporary name for messages ("folder/(new file)" while it has none).
    std::string TempName() const;

    // Gives the file `mode` (exactly; see CreationMode; kModeAsSet: the one OpenAt was given, if
    // any) and the name `name` in `folderFd`
    // (AT_FDCWD: `name` is a path), replacing what that name held; a link there is replaced
    // itself, never written through. The folder must lie on the temporary file's file system.
    // Returns 0 or the errno; on failure the target is untouched.
    int CommitAt(int folderFd, std::string_view name, mode_t mode,
                 Durability durability = Durability::Sync);
    int Commit(std::string_view target, mode_t mode, Durability durability = Durability::Sync) {
        return CommitAt(AT_FDCWD, target, mode, durability);
    }
    // The same, but only where `target` names nothing yet: EEXIST (the file kept, nothing
    // touched) when something has taken the name meanwhile.
    int CommitNew(std::string_view target, mode_t mode);
    // Drops the new file (also what the destructor does).
    void Discard();

  private:
    int CommitTo(int folderFd, std::string_view name, mode_t mode, Durability durability,
                 bool replace);

    UniqueFd fd_;
    UniqueFd folder_; // where a named temporary file lives (an unnamed one needs none)
    std::string folderName_;
    std::string tempName_;         // its name in that folder; empty for an unnamed file
    mode_t openMode_ = kModeAsSet; // the mode OpenAt was given, for a named file's commit
};

// The mode a new file gets from the usual creation bits (0666, or 0777 for programs) and the
// process's file-creation mask.
mode_t CreationMode(mode_t bits = 0666);

// The folder part of a path ("." when it has none) and its last component.
std::string FolderOf(std::string_view path);

} // namespace vaultine
