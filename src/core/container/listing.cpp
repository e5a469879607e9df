#include "core/container/listing.h"

#include "core/container/entry_header.h"
#include "core/container/entry_names.h"
#include "core/container/file_kind.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {

namespace {

// Opens a container for reading (never waiting on a pipe); reports as `op`.
UniqueFd OpenContainerFile(Host& host, const char* op, std::string_view path) {
    UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        ReportFailure(host, op, LogPolicy::Log, text::kErrCreateFileRead,
                      {path, static_cast<long>(errno)});
    return fd;
}

// Reads every header of an open container from its first entry, passing each with the place of
// its data to `each`; false on a failure. The data between the headers is skipped, not read.
template <class Each> bool ReadHeaders(Host& host, int fd, const ContainerKind& kind, Each&& each) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    BufferedReader reader(fd, kind.offset);
    for (;;) {
        EntryHeader h;
        std::uint32_t length = 0;
        ReadHeaderResult r = ReportedHeader(host, ReadHeader(reader, h, length, kind.kind));
        if (r == ReadHeaderResult::End)
            return true;
        if (r == ReadHeaderResult::Failed)
            return false;
        if (!each(h, reader.offset()))
            return false;
        reader.Skip(h.storedSize);
    }
}

} // namespace

bool ForEachHeader(Host& host, int fd, const ContainerKind& kind,
                   const std::function<bool(const EntryHeader&, std::uint64_t)>& each) {
    return ReadHeaders(host, fd, kind, each);
}

namespace {

// Every header of a container file from its first entry; a file that cannot be opened or is no
// container gives false without a message.
template <class Each>
bool ReadContainerHeaders(Host& host, std::string_view container, Each&& each) {
    UniqueFd fd(::open(std::string(container).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return false;
    const ContainerKind kind = ClassifyContainer(fd.get());
    if (kind.kind == kKindUnknown)
        return false;
    bool ok = ReadHeaders(host, fd.get(), kind, [&](const EntryHeader& h, std::uint64_t) {
        each(h);
        return true;
    });
    if (ok)
        SetLastErrorNumber(0);
    return ok;
}

} // namespace

bool ForEachArcEntry(Host& host, std::string_view container,
                     const std::function<void(const ArcEntry&)>& each) {
    return ReadContainerHeaders(host, container,
                                [&](const EntryHeader& h) { each(MakeArcEntry(h)); });
}

bool GetArcFiles(Host& host, ArcEntryList& list, std::string_view container, bool sorted) {
    return ReadContainerHeaders(host, container,
                                [&](const EntryHeader& h) { AddArcEntry(h, list, sorted); });
}

bool ListArcFiles(Host& host, OutputGroups& selection, ArcEntryList* entries,
                  std::uint32_t restoreMode, const std::function<void(const ArcEntry&)>& row,
                  ListingTotals& totals, std::vector<OpenContainer>* keep) {
    std::vector<OpenContainer> opened;
    ArcEntryList found;
    bool legacy = false;
    std::uint64_t count = 0, bytes = 0;
    // The progress goes by the bytes of the containers read so far.
    std::uint64_t total = 0, before = 0;
    for (const OutputGroup& group : selection) {
        struct stat info {};
        if (::stat(group.name.c_str(), &info) == 0)
            total += static_cast<std::uint64_t>(info.st_size);
    }
    host.ShowListingProgress(0, total);
    for (OutputGroup& group : selection) {
        if (AbortRequested())
            return false;
        // One open per container: classified, listed, and kept for the decryption.
        UniqueFd fd = OpenContainerFile(host, "ListArcFiles", group.name);
        if (!fd)
            return false;
        const ContainerKind kind = ClassifyContainer(fd.get());
        // Unknown files stop the listing without a message of their own.
        if (kind.kind == kKindUnknown)
            return false;
        host.SetRunText(RunText::BytesLeft,
                        text::FormatString(text::kStrFileNameSpace,
                                           {std::string(PathFindFileName(group.name))}));
        legacy = legacy || kind.kind == kKindLegacy;
        std::vector<ListedEntry> listed;
        bool ok = ReadHeaders(host, fd.get(), kind, [&](const EntryHeader& h, std::uint64_t data) {
            // The header stays with its data's place, so the decryption reads neither again.
            if (keep)
                listed.push_back({h, data});
            if (entries)
                AddArcEntry(h, found, false);
            AddGroupName(h.name, group, false);
            ++count;
            bytes += h.originalSize;
            if (count % 50 == 0) {
                host.SetRunText(RunText::FilesLeft,
                                text::FormatString(text::kStrReadingFiles,
                                                   {static_cast<unsigned long>(count)}));
                host.ShowListingProgress(std::min(before + data, total), total);
                host.Breathe();
            }
            return !AbortRequested();
        });
        if (!ok)
            return false;
        struct stat info {};
        if (::fstat(fd.get(), &info) == 0)
            before += static_cast<std::uint64_t>(info.st_size);
        host.ShowListingProgress(std::min(before, total), total);
        if (keep) {
            // Kept while the plan lives: grown by doubling, the headers held up to twice the room.
            listed.shrink_to_fit();
            opened.push_back({std::move(fd), kind, std::move(listed)});
        }
    }
    if (keep)
        *keep = std::move(opened);
    if (count == 0) {
        SetLastErrorNumber(0);
        return true;
    }
    if (entries)
        SetRestoreOffsets(found, StoredNameRestoreRule(restoreMode, legacy));
    std::uint64_t shown = 0, shownBytes = 0;
    for (const ArcEntry& e : found) {
        if (row)
            row(e);
        ++shown;
        shownBytes += e.originalSize;
        if (shown % 50 == 0) {
            host.SetRunText(
                RunText::FilesLeft,
                text::FormatString(text::kStrAddingFiles, {static_cast<unsigned long>(shown),
                                                           static_cast<unsigned long>(count)}));
            host.SetRunText(RunText::BytesLeft,
                            text::FormatString(text::kStrBytes, {std::to_string(shownBytes)}));
            host.Breathe();
        }
    }
    host.SetRunText(RunText::FilesLeft,
                    text::FormatString(text::kStrFileCount, {static_cast<unsigned long>(count)}));
    host.SetRunText(RunText::BytesLeft,
                    text::FormatString(text::kStrBytes, {std::to_string(bytes)}));
    if (entries)
        *entries = std::move(found);
    totals = {count, bytes};
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine
