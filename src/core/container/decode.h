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

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#ifndef VAULTINE_COMPACT
#include <vector>
#endif

namespace vaultine {

// What became of one container's entries.
struct ContainerOutcome {
    std::uint32_t entries = 0; // all entries of the container
    std::uint32_t checked = 0; // restored, with a check value that matched
    FileIdentity container{};  // the file that was read
};

// What the containers of one decryption job share: the files its entries wrote, so a later entry
// of the job never overwrites one, and the folders it made, which a failed job removes again while
// they are empty. The self-extractor (one container, one thread) keeps neither: its stub has no
// room for them.
class DecodeJobState {
  public:
    // Whether the job wrote the file of this identity (its device and inode, links not followed):
    // what stands at an output path now tells whether an earlier entry put it there.
    bool Claimed(const FileIdentity& file) const;
    void Claim(const FileIdentity& file);
    // `count` folders were made: `folder` and the ones above it.
    void NoteMade(std::string_view folder, int count);
    // Removes the folders the job made that are empty, the deepest first.
    void RemoveEmptyMade();

  private:
#ifndef VAULTINE_COMPACT
    // The inodes written on one device, in open addressing: eight bytes a file, so a job of a
    // million entries keeps a few MiB where a set of their paths took hundreds.
    struct Inodes {
        dev_t device = 0;
        std::vector<std::uint64_t> table; // 0 is free
        std::size_t used = 0;
        bool zero = false; // inode 0, which a free slot cannot hold
    };
    std::vector<Inodes> claimed_;
    std::vector<std::string> made_;
#endif
};

// Which entries a decoding restores, decided as each header is read: where the kept part of the
// entry's stored name begins, or nothing to pass over the entry. Holds no list of names, so a
// container of any number of entries is decoded in the same memory.
using EntryChoice = std::function<std::optional<std::int32_t>(std::string_view name)>;

// Extracts the chosen entries of one container.
// `listed`, when given, is the container as its listing opened it, read instead of opening the
// name again. With `choose` the entries are chosen by it, not by the group's names, and the
// headers are read here (`listed` then gives only the open file).
bool decode(JobContext& ctx, const OutputGroup& container, DecryptionSettings& s,
            ContainerOutcome* outcome = nullptr, const OpenContainer* listed = nullptr,
            DecodeJobState* job = nullptr, const EntryChoice* choose = nullptr);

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
