#pragma once
// The folder scan that fills a selection from a folder: its files (through the working filter
// when asked), optionally its subfolders' files at every level, or the subfolders themselves.
// It works on the folder path it is given and never changes the process's current folder.
#include "core/container/file_list.h"
#include "core/select/filter.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace vaultine {

class Host;

struct ScanRecord {
    FileList* selection = nullptr;
    const FilterSet* filter = nullptr; // the working filter, used when `applyFilter` is set
    bool recurse = false;     // scan every subfolder too (names beginning with a dot passed over)
    bool folderItems = false; // add the scanned folder itself as an item
    bool applyFilter = false;
    bool sorted = false; // the selection's order rule
    // Called with each item the scan adds (the dialog shows it and counts it).
    std::function<void(const FileListItem&)> itemAdded;
    // The progress texts: "Reading, %lu file(s) read " and "%s bytes ".
    std::function<void(std::string_view files, std::string_view bytes)> progress;
    // The figures of the progress texts; start them at the selection's totals.
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
};

// Scans `folder` into the record's selection. Items are regular files and symbolic links (never
// followed) and, without recursion, the subfolders; other kinds of file are passed over, each
// named in a warning line. Lets the
// host breathe after every entry and stops at an abort request: false when it stopped so.
bool ScanFolder(Host& host, std::string_view folder, ScanRecord& scan);

} // namespace vaultine
