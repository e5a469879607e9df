#pragma once
// One entry's data decoded: deciphered, decompressed and checked in one pass into a sink, and the
// rest of its extraction once the data is in its unnamed file (the check, the times, the name).
// Shared by decoding in place, the extract queue and verifying; not for use outside the container
// layer.
#include "core/config/settings.h"
#include "core/container/decode.h"
#include "core/container/entry_header.h"
#include "core/crypto/block_cipher.h"
#include "core/crypto/cipher_stream.h"
#include "core/host/job_context.h"
#include "core/io/atomic_file.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vaultine {

class Host;

// The decoding stages of one entry's data in one pass. The check value is the CRC-32 of what the
// cipher wrote (of the stored bytes when nothing was enciphered); `sink` gets the final bytes.
// Nothing is shown here: a failure leaves its report in `report`, for the thread that talks to
// the host, so an entry may be decoded on a pool thread.
struct EntryDecodeResult {
    bool ok = false;
    bool damaged = false; // the compressed stream broke; reported after the check value
    bool enciphered = false;
    bool oversize = false; // past the original size in the header; stopped there
    std::uint32_t crc = 0;
    std::uint32_t plainCrc = 0;   // of the final bytes
    std::uint64_t size = 0;       // bytes the last stage produced
    std::function<bool()> report; // a failure's report (false); none after an abort
};

// The cipher stream of an entry under the job's key, or none for a combination no row takes (its
// stored bytes are read as they are).
std::unique_ptr<BlockCipher> EntryCipher(JobContext& ctx, const EntryHeader& h);

// The status lines of an entry's stages, before its data is decoded.
void AnnounceEntry(JobContext& ctx, const EntryHeader& h);

// The stored data comes from `container` at its read position (or at `offset`, leaving the
// position alone), or from `stored` when given.
EntryDecodeResult DecodeEntryData(JobContext& ctx, int container, const EntryHeader& h,
                                  std::unique_ptr<BlockCipher> cipher, const ByteSink& sink,
                                  const std::vector<std::uint8_t>* stored = nullptr,
                                  off_t offset = -1);

// The caller's side of a failed decoding: the report, or nothing after an abort.
bool Failed(const EntryDecodeResult& r);

// Whether the entry carries a check value of this program's own ciphers.
bool IsChecked(const EntryHeader& h);

// Whether a decoded entry is whole and sound: its check value, its size against the header's, its
// compressed stream. Decrypting and verifying both judge an entry here, so they agree; a fault is
// reported (false). `shown` names the entry in the check value's message.
bool CheckDecodedEntry(Host& host, const EntryHeader& h, const EntryDecodeResult& r,
                       std::string_view shown);

// The folder whose existing part the walk to an entry's folder may take as it is: the output
// folder, or for a name restored to its full path outside it, that path's own folder.
std::string WalkBase(const std::string& outputPath, const DecryptionSettings& s);

// The times an extracted file gets: the stored ones, or now.
void RestoredTimes(const EntryHeader& h, const DecryptionSettings& s, timespec (&times)[2]);

// The rest of an entry's extraction once its data was decoded into `out`: the check, the times,
// the name. Runs on the thread that talks to the host. `nearFolder` is the folder the file was
// made in, which is its own folder when `nearComplete`. `attributesSet`: the decoding thread gave
// the file its times and `mode` already. The folders it makes are noted in `job`.
bool FinishExtract(JobContext& ctx, const EntryHeader& h, const std::string& outputPath,
                   const DecryptionSettings& s, const std::string& base, AtomicFile& out,
                   int nearFolder, bool nearComplete, const EntryDecodeResult& r,
                   EntryOutcome* outcome, DecodeJobState* job, mode_t mode,
                   bool attributesSet = false);

} // namespace vaultine
