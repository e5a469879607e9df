#pragma once
// The folders extracted files go to. Below the folder the user chose, every folder is opened one
// component at a time without following links and created with mkdirat, so a link planted inside
// the output folder cannot lead an entry's folders or file outside it.
#include "core/io/fd_io.h"

#include <string>
#include <string_view>

namespace vaultine {

struct FolderWalk {
    UniqueFd folder;       // the folder reached
    bool complete = false; // it is the file's own folder (else the deepest one that exists)
    std::string refused;   // the component that is a link or no folder; the walk stopped there
    int error = 0;         // a system error that stopped the walk
    int made = 0;          // folders the walk created: the last ones it passed
};

// Walks to the folder of `path`, which lies below `base`. The part of `base` that exists is
// opened as it is (links followed: the user chose that folder); everything below it is not.
// With `create` missing folders are made; without, the walk ends at the deepest existing one.
FolderWalk WalkToFolder(std::string_view base, std::string_view path, bool create);
// The same for the folder `folder` itself (`base` or a folder below it).
FolderWalk WalkDownTo(std::string_view base, std::string_view folder, bool create);

// Walks on below `from`, a folder an earlier walk reached, to the folder `below` names relative to
// it, by the same rules. `folder` stays empty when the walk ends at `from` itself (incomplete: the
// first folder below it does not exist).
FolderWalk WalkOnFrom(int from, std::string_view below, bool create);

} // namespace vaultine
