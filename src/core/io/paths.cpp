/*
 * Splits, joins and normalises paths purely as text. PathRootLength decides what counts as a root;
 * the tests for relative and root paths, the cutting and the canonicalising build on it, so a
 * change there reaches them all. Functions that take a std::string reference edit it in place, and
 * those that return a string_view point into the caller's text, which must outlive the result.
 */
#include "core/io/paths.h"

#include <climits>
#include <vector>

namespace vaultine {

std::size_t PathLimit() {
    return PATH_MAX;
}

std::string_view PathFindFileName(std::string_view path) {
    std::size_t start = 0;
    // Trailing separators stay with the name: "a/b//" gives "b//".
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i] == '/' && path[i + 1] != '/')
            start = i + 1;
    return path.substr(start);
}

std::string_view PathFindExtension(std::string_view path) {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == ' ')
            dot = std::string_view::npos;
        else if (path[i] == '.')
            dot = i;
    }
    return dot == std::string_view::npos ? path.substr(path.size()) : path.substr(dot);
}

std::size_t PathRootLength(std::string_view path) {
#ifdef _WIN32
    // A drive counts as a root only with its slash, so "C:x" is relative.
    if (path.size() >= 3 && path[1] == ':' && path[2] == '/' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return 3;
    if (path.starts_with("//"))
        return 2;
#endif
    return path.starts_with('/') ? 1 : 0;
}

bool PathRemoveFileSpec(std::string& path) {
    const std::size_t root = PathRootLength(path);
    if (path.empty() || (root && path.size() == root))
        return false;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        path.clear();
        return true;
    }
    // The cut stops at the root: "/a" becomes "/", while "/a/b" becomes "/a".
    std::size_t keep = slash < root ? root : slash;
    bool cut = keep != path.size();
    path.resize(keep);
    return cut;
}

bool PathAddBackslash(std::string& path) {
    if (path.empty() || path.back() == '/')
        return true;
    // Leaves room for the separator and the terminating NUL: with a limit of 4096, 4094 characters
    // pass and 4095 fail.
    if (path.size() + 2 > PathLimit())
        return false;
    path += '/';
    return true;
}

bool PathIsUNC(std::string_view path) {
    return path.starts_with("//");
}

bool PathIsRelative(std::string_view path) {
    return PathRootLength(path) == 0;
}

bool PathIsRoot(std::string_view path) {
    return !path.empty() && path.size() == PathRootLength(path);
}

bool PathStripToRoot(std::string& path) {
    if (PathIsRelative(path))
        return false;
    path.resize(PathRootLength(path));
    return true;
}

std::string PathCanonicalize(std::string_view path) {
    const std::string_view root = path.substr(0, PathRootLength(path));
    path.remove_prefix(root.size());
    bool trailing = !path.empty() && path.ends_with('/');
    // The parts act as a stack that ".." pops: "/a/./b//../c/" leaves a and c, giving "/a/c/".
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(i, end - i);
        if (part == "..") {
            // With nothing left to pop the ".." is dropped, in a relative path too: "../a" becomes
            // "a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::string out(root);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k)
            out += '/';
        out += parts[k];
    }
    // When no part is left the root already ends in its separator, so none is added.
    if (trailing && !parts.empty())
        out += '/';
    return out;
}

std::optional<std::string> PathCombine(std::string_view folder, std::string_view name) {
    std::string joined;
    if (name.empty())
        joined = folder;
    else if (folder.empty() || !PathIsRelative(name))
        joined = name;
    else {
        joined = folder;
        if (joined.back() != '/')
            joined += '/';
        joined += name;
    }
    // The length is tested before resolving, so a joined text that ".." would have shortened below
    // the limit is still refused.
    if (joined.size() + 1 > PathLimit())
        return std::nullopt;
    std::string out = PathCanonicalize(joined);
    if (out.empty())
        out = "/";
    return out;
}

std::string AbbreviatePath(std::string_view path, std::size_t length) {
    if (path.size() < length)
        return std::string(path);
    std::string_view file = PathFindFileName(path);
    std::string_view folder = path.substr(0, path.size() - file.size());
    // The 3 is for "../". For "/home/user/docs/report.txt" and length 20, keep is 20 - 10 - 3 = 7,
    // the head "/home/u" is cut back to "/home", and the result is "/home/../report.txt". The file
    // name is never shortened, so a long one can exceed the length.
    std::size_t keep = length >= file.size() + 6 ? length - file.size() - 3 : 3;
    std::string head(folder.substr(0, std::min(keep, folder.size())));
    std::size_t slash = head.rfind('/');
    if (slash != std::string::npos)
        head.resize(slash);
    head += '/';
    return head + "../" + std::string(file);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder also gets the separator, so "" and "a" give "/a", where PathCombine gives
    // "a".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace vaultine
