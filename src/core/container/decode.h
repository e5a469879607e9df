#pragma once
// Decoding: the chosen entries of containers back into files. Each entry is deciphered,
// decompressed and checked in one pass; the output is written to a temporary file beside its
// target and renamed onto it only after the check value matched, so an existing file is never
// touched by data that failed.
#include "core/config/settings.h"
#include "core/container/entry_header.h"
#include "core/ops/job.h"
#include "core/ops/output_groups.h"

#include <string_view>

namespace vaultine {

// The worker routine of a decryption job over the selection (one group per container, holding
// the entry names to extract with their kept-part offsets). The settings are the job's own copy.
bool DecryptJob(JobContext& ctx, const OutputGroups& selection, DecryptionSettings& s);

// Extracts the chosen entries of one container.
bool decode(JobContext& ctx, const OutputGroup& container, DecryptionSettings& s);

// Writes one entry (the container positioned at its data) to `outputPath`, or skips it when its
// types cannot be decoded.
bool extract(JobContext& ctx, int container, const EntryHeader& header,
             const std::string& outputPath, const DecryptionSettings& s);

// Moves the read position forward by `count` bytes.
bool skip(Host& host, int container, std::uint32_t count);

// Deciphers, decompresses and checks every entry without writing anything; `report` gets each
// entry's name and whether it passed. False at the first mismatch or failure.
bool VerifyContainer(JobContext& ctx, std::string_view container,
                     const std::function<void(const EntryHeader&, bool)>& report);

} // namespace vaultine
