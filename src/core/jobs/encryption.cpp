#include "core/jobs/encryption.h"

#include "core/container/encode.h"

namespace vaultine {

bool EncryptSelection(JobContext& ctx, const FileList& selection, EncryptionSettings& s) {
    std::uint64_t bytes = 0;
    for (const FileListItem& item : selection)
        bytes += static_cast<std::uint32_t>(item.size);
    ctx.counters.files = static_cast<std::uint32_t>(selection.size());
    ctx.counters.filesLeft = static_cast<std::uint32_t>(selection.size());
    ctx.counters.bytesTotal = bytes;
    return s.outputMode == 0 ? EncryptPerFile(ctx, selection, s)
                             : EncryptToArchive(ctx, selection, s);
}

} // namespace vaultine
