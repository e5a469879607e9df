#pragma once
// Path rules on native POSIX paths ('/' is the separator; in the Windows build of the
// self-extracting stub also, with a drive ("C:/") or a network root ("//") in front). They keep the
// names of the program's Windows path helpers so callers read the same; none of them touches the
// file system.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

// The longest path the helpers build, the platform's limit including the terminating NUL.
std::size_t PathLimit();

// The part after the last separator that is followed by something other than a separator.
std::string_view PathFindFileName(std::string_view path);
// The same as a text of its own, for messages.
inline std::string FileNameOf(std::string_view path) {
    return std::string(PathFindFileName(path));
}
// The part from the last dot of the last component that is not followed by a blank or a
// separator; empty when there is none.
std::string_view PathFindExtension(std::string_view path);
// Cuts the last component ("/" keeps its separator); returns whether anything was cut.
bool PathRemoveFileSpec(std::string& path);
// Appends a separator unless the text is empty or ends with one; fails past the path limit.
bool PathAddBackslash(std::string& path);
// The length of the root a path begins with: 1 for "/", 0 for a relative path; in the Windows
// build 3 for "C:/" and 2 for "//".
std::size_t PathRootLength(std::string_view path);
bool PathIsUNC(std::string_view path);
bool PathIsRelative(std::string_view path);
bool PathIsRoot(std::string_view path);
// Cuts components until the text is a root; fails for a relative path.
bool PathStripToRoot(std::string& path);
// Resolves "." and ".." components and doubled separators; a ".." at the root is dropped.
std::string PathCanonicalize(std::string_view path);
// folder + name: a relative name goes below the folder, an absolute name is taken as it is; the
// result is canonicalised. Nothing when the result reaches the path limit.
std::optional<std::string> PathCombine(std::string_view folder, std::string_view name);
// `folder` and `name` with one '/' between them, nothing resolved.
std::string JoinPath(std::string_view folder, std::string_view name);
// Shortens a path for display to "folder-start../name" when it is not shorter than `length`.
std::string AbbreviatePath(std::string_view path, std::size_t length);

} // namespace vaultine
