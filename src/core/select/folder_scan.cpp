/*
 * Fills a selection with the paths found in one folder or in its whole tree. ScanFolder trims the
 * start path and makes one Scanner; its Scan reads a folder whole, puts the entries through Add,
 * and only then calls itself for the subfolders. Items and totals go straight into the caller's
 * ScanRecord, so what was added before a stop stays there. A false result climbs through the
 * levels of the recursion at once and means an abort request, not an error.
 */
#include "core/select/folder_scan.h"

#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/io/paths.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vaultine {

namespace {

enum class EntryKind { File, Folder, Other };

struct Entry {
    std::string name;
    EntryKind kind;
};

EntryKind KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    return S_ISREG(mode) || S_ISLNK(mode) ? EntryKind::File : EntryKind::Other;
}

// The entries of a folder, read in one go so that no descriptor stays open while the scan goes
// down (a deep tree would otherwise run out of them). Nothing for a folder that cannot be opened.
std::vector<Entry> ReadFolder(const std::string& folder) {
    std::vector<Entry> entries;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return entries;
    // On success the stream owns the descriptor and closedir ends both; after a failure the
    // descriptor still has to be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    while (const dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        EntryKind kind;
        switch (e->d_type) {
        case DT_DIR:
            kind = EntryKind::Folder;
            break;
        case DT_REG:
        // A link counts as a file even when it points to a folder, so a link to a parent cannot
        // send the recursion round in a circle.
        case DT_LNK:
            kind = EntryKind::File;
            break;
        // Some file systems do not fill in d_type. The entry is then looked up relative to the
        // open folder, and skipped if it has vanished meanwhile.
        case DT_UNKNOWN: {
            struct stat st {};
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            kind = KindOf(st.st_mode);
            break;
        }
        default:
            kind = EntryKind::Other;
        }
        entries.push_back({std::string(name), kind});
    }
    ::closedir(dir);
    return entries;
}

class Scanner {
  public:
    Scanner(Host& host, ScanRecord& scan) : host_(host), scan_(scan) {}

    // False when an abort request stopped it.
    bool Scan(const std::string& folder) {
        std::vector<Entry> entries = ReadFolder(folder);
        // Added items between two progress texts. The count runs on across folders: without the
        // filter, 12 items in one folder and 8 in the next reach 20.
        const unsigned every = scan_.applyFilter ? 10 : 20;
        for (const Entry& entry : entries) {
            if (entry.kind == EntryKind::Other) {
                // A pipe, device or socket would block or never end when read as a file.
                std::string path = JoinPath(folder, entry.name);
                host_.AddWarningLine(text::FormatString(text::kStrNotRegularLeftOut, {path}));
                continue;
            }
            // Without recursion a subfolder is itself an item; with it, the subfolder is left for
            // the second loop.
            if (entry.kind == EntryKind::File || !scan_.recurse) {
                std::string path = JoinPath(folder, entry.name);
                if (path.size() < PathLimit() && Add(path) && addedSinceProgress_ >= every) {
                    addedSinceProgress_ = 0;
                    ShowProgress();
                    host_.Breathe();
                    if (AbortRequested())
                        return false;
                }
            }
            host_.Breathe();
            if (AbortRequested())
                return false;
        }
        if (!scan_.recurse)
            return true;
        // This second pass keeps a folder's own files ahead of those from its subfolders.
        for (const Entry& entry : entries) {
            if (entry.kind != EntryKind::Folder || entry.name.starts_with('.'))
                continue;
            host_.Breathe();
            if (AbortRequested())
                return false;
            std::string sub = JoinPath(folder, entry.name);
            if (sub.size() < PathLimit() && !Scan(sub))
                return false;
        }
        return true;
    }

    // Adds a path that is not in the selection yet and, unless told otherwise, passes the filter.
    bool Add(const std::string& path, bool filtered = true) {
        if (filtered && scan_.applyFilter && scan_.filter) {
            FilterSet sample;
            if (!GetFilterFromFile(host_, path, sample) ||
                !MatchFilter(*scan_.filter, sample, now_))
                return false;
        }
        // Stays false for a path the selection already holds, so the totals count it once.
        bool added = false;
        const FileListItem* item = AddFileListItem(path, *scan_.selection, scan_.sorted, &added);
        if (!added)
            return false;
        ++addedSinceProgress_;
        ++scan_.files;
        scan_.bytes += static_cast<std::uint32_t>(item->size);
        if (scan_.itemAdded)
            scan_.itemAdded(*item);
        return true;
    }

  private:
    void ShowProgress() {
        if (!scan_.progress)
            return;
        scan_.progress(text::FormatString(text::kStrReadingFiles, {scan_.files}),
                       text::FormatString(text::kStrBytes, {std::to_string(scan_.bytes)}));
    }

    Host& host_;
    ScanRecord& scan_;
    unsigned addedSinceProgress_ = 0;
    const SystemTime now_ = UtcSystemTimeNow(); // one "today" for the whole scan
};

} // namespace

bool ScanFolder(Host& host, std::string_view folder, ScanRecord& scan) {
    // With nothing to fill the scan counts as finished, since false would mean an abort.
    if (!scan.selection)
        return true;
    std::string start(folder);
    // "/data//" becomes "/data", while "/" alone is kept.
    while (start.size() > 1 && start.back() == '/')
        start.pop_back();
    Scanner scanner(host, scan);
    if (scan.folderItems)
        scanner.Add(start, false);
    return scanner.Scan(start);
}

} // namespace vaultine
