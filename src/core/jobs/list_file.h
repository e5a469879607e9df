#pragma once
// List files (".enc", ".dec", ".wip"): a selection saved as one path per line. Lines end in LF,
// CR LF or a lone CR; trailing blanks are ignored. A line longer than the platform's path limit
// cannot name an existing file and is passed over whole (a piece of it could name another one).
#include "core/container/file_list.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

class Host;

enum class ReplaceFailure { None, Create, Write };

// Writes `content` to `path` so that the old file is replaced only by a complete new one (a
// temporary file in the same folder, synced and renamed over it; a symbolic link is written
// through). On failure nothing is left behind, `error` is the errno, and the result tells whether
// the file could not be made (or put in place) or not be written.
ReplaceFailure ReplaceFileWith(std::string_view path, std::string_view content, int& error);

// Writes every path of the selection followed by "\n", in list order. A path that could not be
// read back as itself (a line break inside, a blank at its end) is left out and the user is told.
// Reports 2000 or 2001.
bool SaveListToFile(Host& host, std::string_view path, const FileList& list);

// One line of a list file.
struct ListLine {
    std::string text;     // without its line end and trailing blanks; at most `limit` characters
    bool tooLong = false; // the line had more characters than `limit`; the rest was dropped
};

// Reads the next line; nothing at the end of the file. Never keeps more than `limit` characters.
std::optional<ListLine> ReadListLine(std::FILE* file, std::size_t limit);

// What the wizard's page shows while a list file loads; every member may be left empty.
struct ListLoadView {
    std::function<void()> begin;                          // focus "Abort", wait cursor
    std::function<void(std::string_view)> setFilesText;   // the first status text (2188)
    std::function<void(std::string_view)> setBytesText;   // the second status text (2189)
    std::function<void()> resetView;                      // zero the totals, empty the list view
    std::function<void(const FileListItem&)> addItem;     // show one item and count it
    std::function<void(std::size_t count)> progressRange; // range 0..count, step 1
    std::function<void()> progressStep;
    std::function<void()> progressReset;
    std::function<void()> focusFirstItem;
};

// Loads the list file at `path` into the selection (paths that do not exist are passed over) and
// then shows every item of the selection through `view`. Abort requests are confirmed through
// the host with the running wizard's "Confirm Cancel". Fails quietly when the file cannot be
// opened, with an information box when none of its paths exists, and when the showing is aborted
// (the items not shown yet are then removed from the selection).
bool GetListFromFile(Host& host, std::string_view path, FileList& list, bool sorted,
                     const ListLoadView& view = {});

} // namespace vaultine
