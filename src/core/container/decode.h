#pragma once
// Decoding: the chosen entries of containers back into files. Each entry is deciphered,
// decompressed and checked in one pass into a file without a name below the output folder, which
// is named only after the check value matched, so an existing file is never touched by data that
// failed.
#include "core/config/settings.h"
#include "core/container/entry_header.h"
#include "core/container/listing.h"
#include "core/container/output_groups.h"
#include "core/host/job_context.h"
#include "core/io/file_info.h"

#include <string>
#include <string_view>
#ifndef VAULTINE_COMPACT
#include <unordered_set>
#include <vector>
#endif

namespace vaultine {

// What became of one container's entries.
struct ContainerOutcome {
    std::uint32_t entries = 0; // all entries of the container
    std::uint32_t checked = 0; // restored, with a check value that matched
    FileIdentity container{};  // the file that was read
};

// What the containers of one decryption job share: the output paths its entries were written to,
// so a later entry of the job never overwrites one, and the folders it made, which a failed job
// removes again while they are empty. The self-extractor (one container, one thread) keeps
// neither: its stub has no room for them.
class DecodeJobState {
  public:
    bool Claimed(const std::string& outputPath) const;
    void Claim(const std::string& outputPath);
    // `count` folders were made: `folder` and the ones above it.
    void NoteMade(std::string_view folder, int count);
    // Removes the folders the job made that are empty, the deepest first.
    void RemoveEmptyMade();

  private:
#ifndef VAULTINE_COMPACT
    std::unordered_set<std::string> claimed_;
    std::vector<std::string> made_;
#endif
};

// Extracts the chosen entries of one container.
// `listed`, when given, is the container as its listing opened it, read instead of opening the
// name again.
bool decode(JobContext& ctx, const OutputGroup& container, DecryptionSettings& s,
            ContainerOutcome* outcome = nullptr, const OpenContainer* listed = nullptr,
            DecodeJobState* job = nullptr);

enum class EntryOutcome { NotRestored, Unchecked, Checked };

// Writes one entry (the container positioned at its data) to `outputPath`, or passes over it when
// its types cannot be decoded or a link stands on its way below the output folder.
bool extract(JobContext& ctx, int container, const EntryHeader& header,
             const std::string& outputPath, const DecryptionSettings& s,
             EntryOutcome* outcome = nullptr, DecodeJobState* job = nullptr);

// Moves the read position forward by `count` bytes.
bool skip(Host& host, int container, std::uint32_t count);

// Deciphers, decompresses and checks every entry without writing anything; `report` gets each
// entry's name and whether it passed. False at the first mismatch or failure.
bool VerifyContainer(JobContext& ctx, std::string_view container,
                     const std::function<void(const EntryHeader&, bool)>& report);

} // namespace vaultine
