#include "core/container/existing_key.h"

#include "core/container/entry_decoder.h"
#include "core/container/entry_header.h"
#include "core/host/host.h"
#include "core/host/job_context.h"
#include "core/host/report.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace vaultine {

KeyFit TryKeyOnEntries(JobContext& ctx, int container, const ContainerKind& kind,
                       std::uint32_t encryptionType) {
    if (::lseek(container, static_cast<off_t>(kind.offset), SEEK_SET) < 0) {
        ReportFailure(ctx.host, "encode", LogPolicy::Log, text::kErrSetFilePointer,
                      {static_cast<unsigned long>(kind.offset), static_cast<long>(errno)});
        return KeyFit::Failed;
    }
    // The smallest entry with data costs the least to decipher; its check value says as much as
    // any.
    std::optional<EntryHeader> smallest;
    off_t smallestAt = 0;
    for (;;) {
        EntryHeader h;
        std::uint32_t length = 0;
        ReadHeaderResult r = read_header(ctx.host, container, h, length, kind.kind);
        if (r == ReadHeaderResult::End)
            break;
        if (r == ReadHeaderResult::Failed)
            return KeyFit::Failed;
        const off_t at = ::lseek(container, 0, SEEK_CUR);
        if (at < 0 || ::lseek(container, h.storedSize, SEEK_CUR) < 0) {
            ReportFailure(ctx.host, "encode", LogPolicy::Log, text::kErrSetFilePointer,
                          {static_cast<unsigned long>(h.storedSize), static_cast<long>(errno)});
            return KeyFit::Failed;
        }
        // An empty entry's check value is the same under every key: it tells nothing.
        if (h.encryptionType == encryptionType && IsChecked(h) && h.originalSize > 0 &&
            (!smallest || h.storedSize < smallest->storedSize)) {
            smallest = std::move(h);
            smallestAt = at;
        }
    }
    if (!smallest)
        return KeyFit::NothingToTry;
    EntryDecodeResult r = DecodeEntryData(
        ctx, container, *smallest, EntryCipher(ctx, *smallest),
        [](const std::uint8_t*, std::size_t) { return true; }, nullptr, smallestAt);
    if (!r.ok) {
        Failed(r); // a read failure or a malformed stream: the container is not sound
        return KeyFit::Failed;
    }
    SetLastErrorNumber(0);
    const bool fits = r.crc == smallest->checkValue && !r.damaged && !r.oversize;
    return fits ? KeyFit::Opens : KeyFit::DoesNotOpen;
}

} // namespace vaultine
