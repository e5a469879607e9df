/*
 * Walks a container entry by entry and either restores the chosen entries to files or only checks
 * them. decode takes headers from a listing or reads them from the container, works out an output
 * path for each chosen name, and hands entries to a queue of threads where it can; the rest go one
 * by one, in order, through extract or skip. Whatever is done in order waits until the queue is
 * flushed, because both share the container's file position, the counters and the last error
 * number. DecodeJobState remembers across containers which files the job wrote and which folders
 * it made. VerifyContainer runs the same decoding with a sink that only sums a CRC.
 */
#include "core/container/decode.h"

#include "core/config/key_set.h"
#include "core/container/compression.h"
#include "core/container/encode.h"
#include "core/container/entry_decoder.h"
#include "core/container/entry_names.h"
#include "core/container/existing_items.h"
#include "core/container/extract_queue.h"
#include "core/container/file_kind.h"
#include "core/container/gzip_stream.h"
#include "core/container/output_folders.h"
#include "core/container/restored_names.h"
#include "core/crypto/block_cipher.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/atomic_file.h"
#include "core/io/crc32.h"
#include "core/io/date_text.h"
#include "core/io/fd_io.h"
#include "core/io/file_info.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <zlib.h>

namespace vaultine {

#ifndef VAULTINE_COMPACT
namespace {

// The multiplication spreads neighbouring inode numbers, and the shift drops the low bits, which
// it mixes least. The mask works as a remainder only while the table size is a power of two.
std::size_t InodeSlot(std::uint64_t inode, std::size_t mask) {
    return static_cast<std::size_t>((inode * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
}

} // namespace

// One table per device, since inode numbers repeat between devices. The probe goes slot by slot
// and may stop at the first free one, because nothing is ever taken out of a table and Claim keeps
// free slots in it.
bool DecodeJobState::Claimed(const FileIdentity& file) const {
    const std::uint64_t inode = file.inode;
    for (const Inodes& on : claimed_) {
        if (on.device != file.device)
            continue;
        // 0 marks a free slot in the table, so an inode numbered 0 is kept as a flag of its own.
        if (inode == 0)
            return on.zero;
        const std::size_t mask = on.table.size() - 1;
        for (std::size_t i = InodeSlot(inode, mask); on.table[i] != 0; i = (i + 1) & mask)
            if (on.table[i] == inode)
                return true;
        return false;
    }
    return false;
}

void DecodeJobState::Claim(const FileIdentity& file) {
    auto on = std::find_if(claimed_.begin(), claimed_.end(),
                           [&](const Inodes& d) { return d.device == file.device; });
    if (on == claimed_.end()) {
        on = claimed_.insert(claimed_.end(), Inodes{file.device, {}, 0, false});
        // The size must be a power of two for the mask in InodeSlot; growing by doubling keeps it
        // so.
        on->table.assign(64, 0);
    }
    if (file.inode == 0) {
        on->zero = true;
        return;
    }
    // Gives false for an inode already present, so that claiming a file twice does not raise the
    // count that decides when to grow.
    auto insert = [](std::vector<std::uint64_t>& table, std::uint64_t inode) {
        const std::size_t mask = table.size() - 1;
        std::size_t i = InodeSlot(inode, mask);
        for (; table[i] != 0; i = (i + 1) & mask)
            if (table[i] == inode)
                return false;
        table[i] = inode;
        return true;
    };
    // At most three quarters full, so a probe ends soon at a free slot.
    if ((on->used + 1) * 4 > on->table.size() * 3) {
        // With 64 slots, 48 inodes fit and the next claim doubles the table: 49 * 4 = 196 is more
        // than 64 * 3 = 192. An inode's slot depends on the mask, so the old ones are inserted
        // anew rather than copied.
        std::vector<std::uint64_t> grown(on->table.size() * 2, 0);
        for (std::uint64_t inode : on->table)
            if (inode != 0)
                insert(grown, inode);
        on->table.swap(grown);
    }
    if (insert(on->table, file.inode))
        ++on->used;
}

// `folder` is the deepest folder made and `count` how many levels were new: "/a/b/c" with 2
// records "/a/b/c" and "/a/b" but not "/a", which was there before and must not be removed.
void DecodeJobState::NoteMade(std::string_view folder, int count) {
    for (; count > 0 && !folder.empty(); --count) {
        made_.emplace_back(folder);
        const std::size_t slash = folder.rfind('/');
        folder = folder.substr(0, slash == std::string_view::npos ? 0 : slash);
    }
}

void DecodeJobState::RemoveEmptyMade() {
    // A folder's path is longer than that of any folder above it.
    std::sort(made_.begin(), made_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // Deepest first, so that a folder left holding only empty made folders is itself empty when
    // its turn comes.
    for (const std::string& folder : made_)
        ::rmdir(folder.c_str()); // fails, as it should, for a folder that holds anything
    made_.clear();
}
#else
// With VAULTINE_COMPACT no file counts as claimed, so an entry whose output already exists goes by
// the overwrite mode even when this job wrote that file.
bool DecodeJobState::Claimed(const FileIdentity&) const {
    return false;
}
void DecodeJobState::Claim(const FileIdentity&) {}
void DecodeJobState::NoteMade(std::string_view, int) {}
void DecodeJobState::RemoveEmptyMade() {}
#endif

// Moves on from the current position, which must be the start of the entry's data. lseek accepts a
// place past the end of a file, so a container cut short is not noticed here but at a later read.
bool skip(Host& host, int container, std::uint32_t count) {
    if (::lseek(container, count, SEEK_CUR) < 0)
        return ReportFailure(host, "skip", LogPolicy::Log, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(count), static_cast<long>(errno)});
    return true;
}

// Expects the container's position at the entry's data. True means the container can go on, not
// that a file was made: an entry passed over also returns true, and `outcome` tells the two apart.
bool extract(JobContext& ctx, int container, const EntryHeader& h, const std::string& outputPath,
             const DecryptionSettings& s, EntryOutcome* outcome, DecodeJobState* job) {
    const char* op = "extract";
    // Set before anything can return, so that the early ways out leave NotRestored without setting
    // it themselves.
    if (outcome)
        *outcome = EntryOutcome::NotRestored;
    ctx.ShowPath(RunText::Output, text::kStrOutputFile, outputPath);
    if (!ValidEncryptionType(ctx.host, h.name, h.encryptionType) ||
        !ValidCompressionType(ctx.host, h.name, h.compressionType)) {
        // The entry is passed over and the job goes on, so no error number may stay behind to be
        // taken for the job's result.
        SetLastErrorNumber(0);
        return skip(ctx.host, container, h.storedSize);
    }
    // For a target path the folder walk refuses: a warning, and the data is stepped over so that
    // the next header is found.
    auto passOver = [&](const std::string& refused) {
        ctx.Warn(text::FormatString(text::kStrNotRestoredLink, {h.name, refused}));
        return skip(ctx.host, container, h.storedSize);
    };
    // The data goes to a file without a name in the deepest folder of the target that exists, so
    // the plaintext never leaves the output folder; it gets its name only whole and checked, and
    // no folder is made for an entry that fails.
    const std::string base = WalkBase(outputPath, s);
    FolderWalk near = WalkToFolder(base, outputPath, false);
    if (!near.refused.empty())
        return passOver(near.refused);
    AtomicFile out;
    // The walk's own error comes first; the unnamed file is opened only when there is a folder to
    // open it in.
    int err = near.error ? near.error : out.OpenAt(near.folder.get());
    if (err)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileWrite,
                             {outputPath, static_cast<long>(err)});
    AnnounceEntry(ctx, h);
    // The plaintext arrives piece by piece and goes straight to the unnamed file, so bytes are
    // written before the entry has been judged. That is why the name is left to FinishExtract,
    // which gets the decoding result.
    EntryDecodeResult r = DecodeEntryData(
        ctx, container, h, EntryCipher(ctx, h),
        [&](const std::uint8_t* d, std::size_t n) { return WriteAll(out.fd(), d, n); });
    return FinishExtract(ctx, h, outputPath, s, base, out, near.folder.get(), near.complete, r,
                         outcome, job, CreationMode());
}

// Works in three ways. Without `opened` it opens the container and reads the headers itself; with
// `opened` alone it follows the listing's entries; with `choose` as well it uses the open file but
// reads the headers anew and asks `choose` about each name. False ends the container at once, and
// `result` is then left as it was.
bool decode(JobContext& ctx, const OutputGroup& group, DecryptionSettings& s,
            ContainerOutcome* result, const OpenContainer* opened, DecodeJobState* job,
            const EntryChoice* choose) {
    const char* op = "decode";
    // Headers from the listing, or read here (from the listed file when there is one).
    const OpenContainer* listed = choose ? nullptr : opened;
    // Declared before the queue and so closed after the queue is destroyed; entries in flight are
    // read through this descriptor.
    UniqueFd own;
    if (!opened) {
        // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; it makes no
        // difference to a regular file.
        own.reset(::open(group.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!own)
            return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrCreateFileRead,
                                 {group.name, static_cast<long>(errno)});
    }
    const int fd = opened ? opened->fd.get() : own.get();
    // Gives the queue the container's size, and later the device and inode by which an output path
    // leading to the container itself is recognised.
    struct stat containerStat {};
    if (::fstat(fd, &containerStat) != 0)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrGetFileSize,
                             {static_cast<long>(errno)});
    const ContainerKind kind = opened ? opened->kind : ClassifyContainer(fd);
    if (kind.kind == kKindUnknown)
        return false;
    // A listed container is read at its entries' places; one opened here from its first entry.
    if (!listed && ::lseek(fd, static_cast<off_t>(kind.offset), SEEK_SET) < 0)
        return ReportFailure(ctx.host, op, LogPolicy::Log, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(kind.offset), static_cast<long>(errno)});
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ctx.ShowPath(RunText::Input, text::kStrInputFile, group.name);
    // Entries to new files are decoded on a pool, one thread per core unless told.
    std::optional<ExtractQueue> queue;
    // With one thread there is no queue, and every entry takes the path in order further down.
    if (const unsigned threads = ExtractThreads(ctx); threads > 1)
        queue.emplace(ctx, s, threads, containerStat.st_size, job);
    // Views of the group's own names, which outlive the decoding.
    std::unordered_map<std::string_view, std::int32_t> chosen;
    // emplace keeps what is there, so for a name listed twice in the group the first keptOffset
    // counts.
    if (!choose)
        for (const GroupName& n : group.names)
            chosen.emplace(n.name, n.keptOffset);
    // Nothing means the entry was not asked for; an offset, even 0, means it was. The counting at
    // the end of the loop rests on this difference.
    auto choice = [&](std::string_view name) -> std::optional<std::int32_t> {
        if (choose)
            return (*choose)(name);
        auto it = chosen.find(name);
        return it == chosen.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
    };
    ContainerOutcome counts;
    counts.container = FileIdentity{containerStat.st_dev, containerStat.st_ino};

    // The next header: from the listing when there was one (`dataAt` then tells where its data
    // lies, and moveToData goes there when the data is read in place), else read here.
    std::size_t next = 0;
    EntryHeader read;
    off_t dataAt = -1;
    auto nextHeader = [&](const EntryHeader*& h) {
        if (!listed) {
            std::uint32_t length = 0;
            // `read` is filled again by the next call, so the header pointer holds for one turn of
            // the loop only.
            h = &read;
            return read_header(ctx.host, fd, read, length, kind.kind);
        }
        if (next == listed->entries.size())
            return ReadHeaderResult::End;
        const ListedEntry& entry = listed->entries[next++];
        dataAt = static_cast<off_t>(entry.dataOffset);
        h = &entry.header;
        return ReadHeaderResult::Entry;
    };
    // Needed only with a listing: a header read here leaves the position at its data already.
    auto moveToData = [&] {
        if (!listed || ::lseek(fd, dataAt, SEEK_SET) >= 0)
            return true;
        return ReportFailure(ctx.host, "skip", LogPolicy::Log, text::kErrSetFilePointer,
                             {static_cast<unsigned long>(dataAt), static_cast<long>(errno)});
    };
    for (;;) {
        const EntryHeader* current = nullptr;
        ReadHeaderResult r = nextHeader(current);
        // The entries in flight are finished either way; a header's failure keeps its number.
        if (queue && r != ReadHeaderResult::Entry) {
            // Flush finishes other entries and may set the last error itself, so the header's
            // number, and whether it was already shown, are put back afterwards. When Flush fails,
            // its own error stands instead.
            const int headerError = GetLastErrorNumber();
            const bool shown = LastErrorShown();
            if (!queue->Flush())
                return false;
            shown ? SetShownErrorNumber(headerError) : SetLastErrorNumber(headerError);
        }
        if (r == ReadHeaderResult::End) {
            // Handed over only at a proper end of the container, so a caller never sees counts of
            // a run that broke off.
            if (result)
                *result = counts;
            SetLastErrorNumber(0);
            return true;
        }
        if (r == ReadHeaderResult::Failed)
            return false;
        const EntryHeader& h = *current;
        // Counts every header met, chosen or not, so that `checked` can be compared with the whole
        // container.
        ++counts.entries;
        const std::optional<std::int32_t> kept = choice(h.name);
        std::optional<std::string> outputPath;
        // An empty outputPath from here on has two causes: the entry was not asked for, or its
        // name cannot be restored. Only the second counts as not restored, which is why `kept` is
        // looked at again below.
        if (kept) {
            RestoredName restored = RestoreEntryName(h.name, s.outputFolder, *kept, s.createFolder);
            if (restored.madeLegal)
                ctx.Warn(text::FormatString(text::kStrRestoredAsLegal, {h.name, restored.native}));
            outputPath = std::move(restored.path);
            if (!outputPath)
                ctx.Warn(text::FormatString(restored.why, {h.name}));
        }
        if (queue && outputPath && queue->Takes(h, *outputPath)) {
            // Tells the two meanings of a false from Add apart: set, the entry is to be done here
            // in order; not set, the queue failed and the container ends.
            bool inPlace = false;
            // Does for a queued entry the counting that the end of the loop does for the others; a
            // change to one needs the same change in the other. A queued entry was asked for, so
            // `kept` need not be tested.
            auto then = [&ctx, &counts](EntryOutcome o) {
                if (o == EntryOutcome::Checked)
                    ++counts.checked;
                if (o == EntryOutcome::NotRestored)
                    ++ctx.outcome.notRestored;
                if (ctx.counters.filesLeft)
                    --ctx.counters.filesLeft;
                ctx.ShowFilesLeft();
                return true;
            };
            // An unlisted entry's data begins where its header ended, and the next header
            // follows it.
            const off_t at = listed ? dataAt : ::lseek(fd, 0, SEEK_CUR);
            if (at >= 0 && queue->Add(fd, at, h, *outputPath, then, inPlace)) {
                // The queue reads at a given offset and does not move the position, so an unlisted
                // container is moved past the data to the next header here. A listing needs no
                // move.
                if (listed || ::lseek(fd, at + static_cast<off_t>(h.storedSize), SEEK_SET) >= 0)
                    continue;
                return ReportFailure(
                    ctx.host, "skip", LogPolicy::Log, text::kErrSetFilePointer,
                    {static_cast<unsigned long>(h.storedSize), static_cast<long>(errno)});
            }
            if (at >= 0 && !inPlace)
                return false;
        }
        // Everything else in the container's order, after the entries in flight.
        if (queue && !queue->Flush())
            return false;
        if (!moveToData())
            return false;
        // The checks that follow can only turn this off, and their order matters: a file this job
        // wrote, then the container itself, and only then the overwrite mode, so that "replace"
        // cannot override the first two.
        bool write = outputPath.has_value();
        // Filled anew by each check: lstat looks at the name itself, while stat follows a link, so
        // a link leading to the container is recognised as the container.
        struct stat st {};
        if (write && job && ::lstat(outputPath->c_str(), &st) == 0 &&
            job->Claimed(FileIdentity{st.st_dev, st.st_ino})) {
            // A file an earlier entry of this job wrote stays as that entry left it (two names
            // that differ only in a part the restore mode drops). A new file is never one: the
            // extract queue takes those, and an entry to a file in flight comes here after it.
            ctx.Warn(text::FormatString(text::kStrNotRestoredTwice, {h.name, *outputPath}));
            write = false;
        } else if (write && ::stat(outputPath->c_str(), &st) == 0 &&
                   st.st_dev == containerStat.st_dev && st.st_ino == containerStat.st_ino) {
            // Writing there would replace the container while it is read, and a later wipe
            // would take the restored file with it.
            ctx.Warn(text::FormatString(text::kStrNotRestoredContainer, {h.name}));
            write = false;
        } else if (write && ::lstat(outputPath->c_str(), &st) == 0) {
            // Both times are in units of 100 ns and are cut to whole seconds, so a file at 12.9 s
            // and an entry at 12.1 s count as equally old. A file system that stores coarser times
            // would otherwise make the same file look older or newer.
            const std::uint64_t existing = FileTimeFromTimespec(st.st_mtim) / 10000000ULL;
            const std::uint64_t entry = h.lastWrite / 10000000ULL;
            switch (ChooseForExistingFile(s.modeOverwrite, existing, entry)) {
            case ExistingItemChoice::Ask: {
                // The question is asked even when the file's size and time cannot be read; its
                // text is then empty.
                std::optional<FileSizeTime> info = Reported(ctx.host, GetFileSizeTime(*outputPath));
                std::time_t t = TimespecFromFileTime(h.lastWrite).tv_sec;
                // Local time for the person asked, unlike the list's texts, which show the stored
                // time without conversion.
                std::tm local{};
                localtime_r(&t, &local);
                ItemQuestion q{*outputPath,
                               info ? text::FormatString(text::kStrDateSize,
                                                         {info->dateTimeText, info->sizeText})
                                    : std::string(),
                               text::FormatString(text::kStrEntryDateSize,
                                                  {PadDateText(GetShortDateText(local)),
                                                   PadDateText(GetTimeText(local)),
                                                   std::to_string(h.originalSize)})};
                write = ctx.host.AskOverwriteFile(q, s.modeOverwrite);
                break;
            }
            case ExistingItemChoice::Replace:
                break;
            case ExistingItemChoice::Keep:
                write = false;
                break;
            }
            // Reached with `write` off both by the mode and by the answer to the question, so
            // either gives the warning.
            if (!write)
                ctx.Warn(text::FormatString(text::kStrNotRestoredExists, {h.name, *outputPath}));
        }
        EntryOutcome entryOutcome = EntryOutcome::NotRestored;
        if (write) {
            // False here ends the whole container; an entry merely passed over comes back as true
            // with NotRestored.
            if (!extract(ctx, fd, h, *outputPath, s, &entryOutcome, job))
                return false;
        } else {
            if (!skip(ctx.host, fd, h.storedSize))
                return false;
            // An entry passed over still counts with its original size, so that the bytes done
            // keep step with the entries gone through.
            ctx.counters.bytesDone += h.originalSize;
        }
        if (entryOutcome == EntryOutcome::Checked)
            ++counts.checked;
        // An entry nobody asked for is no miss, hence the test of `kept`.
        if (entryOutcome == EntryOutcome::NotRestored && kept)
            ++ctx.outcome.notRestored;
        // The count may already be 0, and taking one more from it must not wrap around.
        if (ctx.counters.filesLeft)
            --ctx.counters.filesLeft;
        ctx.ShowFilesLeft();
    }
}

// Decodes each entry without writing it and stops at the first bad one, which `report` gets with
// false. A header that cannot be read ends the check without a call to `report`, so the return
// value has to be looked at too. A container without entries passes.
bool VerifyContainer(JobContext& ctx, std::string_view container,
                     const std::function<void(const EntryHeader&, bool)>& report) {
    ContainerKind kind = ClassifyContainer(container);
    UniqueFd fd(::open(std::string(container).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return ReportFailure(ctx.host, "decode", LogPolicy::Log, text::kErrCreateFileRead,
                             {container, static_cast<long>(errno)});
    if (kind.kind == kKindUnknown ||
        ::lseek(fd.get(), static_cast<off_t>(kind.offset), SEEK_SET) < 0)
        return false;
    // Nothing here seeks between entries: the next header is found only because decoding leaves
    // the position at the end of the entry's data.
    for (;;) {
        EntryHeader h;
        std::uint32_t length = 0;
        ReadHeaderResult r = read_header(ctx.host, fd.get(), h, length, kind.kind);
        if (r == ReadHeaderResult::End)
            return true;
        if (r == ReadHeaderResult::Failed)
            return false;
        // Stricter than extract, which steps over an entry of an unknown type and goes on; here
        // such an entry fails the container, as its data cannot be checked.
        if (!ValidEncryptionType(ctx.host, h.name, h.encryptionType) ||
            !ValidCompressionType(ctx.host, h.name, h.compressionType)) {
            report(h, false);
            return false;
        }
        // Starts anew for each entry and runs over the decoded bytes in the order they arrive.
        std::uint32_t plainCrc = 0;
        AnnounceEntry(ctx, h);
        EntryDecodeResult d = DecodeEntryData(ctx, fd.get(), h, EntryCipher(ctx, h),
                                              [&](const std::uint8_t* p, std::size_t n) {
                                                  plainCrc = Crc32(plainCrc, p, n);
                                                  return true;
                                              });
        // The entry as decrypting would judge it; then an unenciphered one is held to the check
        // value of its original bytes too (the predecessor's entries carry no usable one).
        if (!CheckDecodedEntry(ctx.host, h, d, h.name)) {
            // `report` is the caller's code and may change the last error, so the number and its
            // shown mark are saved around the call.
            const int error = GetLastErrorNumber();
            const bool shown = LastErrorShown();
            report(h, false);
            shown ? SetShownErrorNumber(error) : SetLastErrorNumber(error);
            return false;
        }
        // For an enciphered entry CheckDecodedEntry's verdict is enough; only a kEncNone entry
        // must also match the header's check value.
        const bool good = h.encryptionType != kEncNone || plainCrc == h.checkValue;
        report(h, good);
        if (!good) {
            // Set after `report` has run, so that the number the caller finds is this one.
            SetLastErrorNumber(text::kErrCrc);
            return false;
        }
    }
}

} // namespace vaultine
