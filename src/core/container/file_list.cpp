/*
 * Builds selection items from the file system and keeps them in a list. Adding a path looks it up
 * first, and only for a new one reads the metadata, formats the texts and lets the list place the
 * item. The collation key made here is what a sorted list compares.
 */
#include "core/container/file_list.h"

#include "core/io/date_text.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <sys/stat.h>

namespace vaultine {

std::string CollationKey(std::string_view name) {
    std::string text(name);
    std::string key(text.size() + 1, '\0');
    std::size_t n = std::strxfrm(key.data(), text.c_str(), key.size());
    // strxfrm returns the length it needs without the NUL; if that does not fit, the buffer's
    // content is unusable and a second call gets n + 1 bytes.
    if (n >= key.size()) {
        key.assign(n + 1, '\0');
        n = std::strxfrm(key.data(), text.c_str(), key.size());
    }
    key.resize(n);
    // The NUL makes an image that is a prefix of another compare lower.
    key += '\0';
    key += text;
    return key;
}

std::optional<FileListItem> MakeFileListItem(std::string_view path) {
    std::string p(path);
    struct stat st {};
    // An embedded NUL would cut c_str() short, and lstat would describe another path.
    if (p.empty() || p.find('\0') != std::string::npos || ::lstat(p.c_str(), &st) != 0)
        return std::nullopt;
    FileListItem item;
    item.path = std::move(p);
    // A 3 GiB file, 3221225472 bytes, ends up as -1073741824 in the signed field.
    std::uint32_t low = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint32_t>(st.st_size);
    item.size = static_cast<std::int32_t>(low);
    item.sizeText = text::FormatString(text::kStrSizeText, {item.size});
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    item.time = static_cast<std::uint32_t>(GetSecondsSince1970(
        local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec));
    item.dateText =
        text::FormatString(text::kStrDateTimePadded,
                           {PadDateText(GetShortDateText(local)), PadDateText(GetTimeText(local))});
    return item;
}

FileListItem* AddFileListItem(std::string_view path, FileList& list, bool sorted, bool* added) {
    // Cleared first, so both early returns report no new item. For an existing path `sorted` has
    // no effect, as Insert is not reached.
    if (added)
        *added = false;
    // Looking first also keeps an unsorted selection free of duplicates.
    if (FileListItem* existing = list.Find(path))
        return existing;
    std::optional<FileListItem> item = MakeFileListItem(path);
    if (!item)
        return nullptr;
    auto [result, isNew] = list.Insert(std::move(*item), sorted);
    if (added)
        *added = isNew;
    return result;
}

FileListItem* FindFileListItem(std::string_view path, FileList& list) {
    return list.Find(path);
}

const FileListItem* FindFileListItem(std::string_view path, const FileList& list) {
    return list.Find(path);
}

bool RemoveFileListItem(std::string_view path, FileList& list) {
    return list.Remove(path);
}

std::size_t CountFileListItems(const FileList& list) {
    return list.size();
}

void FreeFileList(FileList& list) {
    list.Clear();
}

} // namespace vaultine
