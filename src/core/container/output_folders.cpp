/*
 * Opens the chain of folders that leads to an output file and, on request, makes the missing ones.
 * WalkToFolder drops the file name and hands over to WalkDownTo, which opens the existing part of
 * the base by its path and passes what is missing of it, then the folders below it, to WalkParts.
 * WalkOnFrom enters WalkParts directly, from a descriptor its caller holds. Progress and failure
 * both travel in one FolderWalk, whose descriptor moves down a folder at a time.
 */
#include "core/container/output_folders.h"

#include "core/io/atomic_file.h"
#include "core/io/paths.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace vaultine {

namespace {

// Empty parts are dropped: "a//b/" gives "a" and "b". The views point into `path`, so its text
// must outlive them.
std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > i)
            parts.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

// Walks `parts` down from `walk.folder`, or from `from` while it holds none: each component
// opened without following links, made first when `create`. Fills in the rest of `walk`.
void WalkParts(FolderWalk& walk, int from, const std::vector<std::string_view>& parts,
               bool create) {
    for (std::string_view part : parts) {
        std::string name(part);
        // Both are real folders that O_NOFOLLOW would let through, and ".." would climb back out.
        if (name == "." || name == "..") {
            walk.refused = name;
            return;
        }
        const int at = walk.folder ? walk.folder.get() : from;
        // EEXIST is no failure: the open below finds out whether what is there is a folder.
        if (create && ::mkdirat(at, name.c_str(), 0777) == 0) {
            ++walk.made;
        } else if (create && errno != EEXIST) {
            walk.error = errno;
            return;
        }
        UniqueFd next(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            if (errno == ENOENT && !create)
                return; // the deepest existing folder
            if (errno == ELOOP || errno == ENOTDIR)
                walk.refused = name;
            else
                walk.error = errno;
            return;
        }
        walk.folder = std::move(next);
    }
    walk.complete = true;
}

} // namespace

FolderWalk WalkToFolder(std::string_view base, std::string_view path, bool create) {
    return WalkDownTo(base, FolderOf(path), create);
}

FolderWalk WalkDownTo(std::string_view base, std::string_view folder, bool create) {
    FolderWalk walk;
    while (base.size() > std::max<std::size_t>(1, PathRootLength(base)) && base.ends_with('/'))
        base.remove_suffix(1);
    const std::string root = base.empty() ? std::string(".") : std::string(base);
    // The part below the base, walked without links.
    std::string_view below;
    if (folder != root) {
        // The separator belongs to the comparison, or "/outer/x" would count as lying below
        // "/out".
        std::string prefix = root.ends_with('/') ? root : root + '/';
        if (!folder.starts_with(prefix)) {
            walk.error = EXDEV;
            return walk;
        }
        below = std::string_view(folder).substr(prefix.size());
    }
    // The deepest existing folder of the base itself; what is missing of it is walked too.
    std::string existing = root;
    std::string missing;
    // Each ENOENT moves the last component to the front of `missing`: with only "/a" there,
    // "/a/b/c" ends as "/a" and "b/c".
    while (
        !(walk.folder = UniqueFd(::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)))) {
        if (errno != ENOENT || PathIsRoot(existing) || existing == ".") {
            walk.error = errno;
            return walk;
        }
        std::size_t slash = existing.rfind('/');
        std::string last = existing.substr(slash == std::string::npos ? 0 : slash + 1);
        missing = missing.empty() ? last : last + '/' + missing;
        const std::size_t rootLength = PathRootLength(existing);
        // A relative path with no separator left goes on at the working folder; a cut that would
        // reach into the root keeps the root whole.
        existing = slash == std::string::npos ? "."
                   : slash < rootLength       ? existing.substr(0, rootLength)
                                              : existing.substr(0, slash);
    }
    std::vector<std::string_view> parts = Components(missing);
    for (std::string_view part : Components(below))
        parts.push_back(part);
    // The -1 is not used as a folder, since the loop above ends only with `walk.folder` open.
    WalkParts(walk, -1, parts, create);
    return walk;
}

// `from` serves the first component only and is not closed here; it stays the caller's.
FolderWalk WalkOnFrom(int from, std::string_view below, bool create) {
    FolderWalk walk;
    WalkParts(walk, from, Components(below), create);
    return walk;
}

} // namespace vaultine
