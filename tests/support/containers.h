/*
 * Produces inputs for container tests and runs them through the engine. Content makes repeatable
 * data, Enc and Dec fill in settings, and DecryptAll chains planning and decryption on the host
 * and context of one JobFixture. HandContainer does not use an encryption job: it lays out
 * headers, data and two closing zero bytes itself, so a test can choose or damage single header
 * fields.
 */
#pragma once
// Containers for tests: content, settings, a whole decryption in one call, and containers
// written by hand byte for byte.
#include "core/container/decode.h"
#include "core/container/entry_header.h"
#include "core/container/listing.h"
#include "core/io/fd_io.h"
#include "core/jobs/decryption.h"
#include "support/job_fixture.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace vaultine::testing {

// 112 hex digits, which decode to 56 bytes; the replaced part is as long as its replacement, so
// the length stays 112.
inline const std::string kKey = std::string(112, 'A').replace(0, 16, "0123456789ABCDEF");

// The same size, seed and kind give the same bytes on each run, because the mt19937 sequence is
// fixed by the standard. Text repeats and so compresses well; the other kind takes the low byte of
// each draw.
inline std::string Content(std::size_t size, unsigned seed, bool text) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size)
        s += text ? "some repetitive text " + std::to_string(rng() % 7)
                  : std::string(1, static_cast<char>(rng()));
    // Text grows in whole phrases and can overshoot, so the surplus is cut to reach the exact
    // size.
    s.resize(size);
    return s;
}

inline EncryptionSettings Enc(std::uint32_t type, std::uint32_t mode, std::uint32_t order,
                              std::uint32_t compression) {
    EncryptionSettings s;
    s.encryptionType = type;
    s.encryptionMode = mode;
    s.encryptionOrder = order;
    s.compressionType = compression;
    s.extensionName = "vaulx";
    s.modeOverwrite = 2;
    return s;
}

inline DecryptionSettings Dec(const std::string& out, std::uint32_t createFolder = kRestoreNone) {
    DecryptionSettings s;
    s.outputFolder = out;
    s.createFolder = createFolder;
    s.modeOverwrite = 2;
    s.temporaryFolder = std::filesystem::temp_directory_path().string();
    return s;
}

// Lists a container, chooses every entry with the offsets of `mode`, and decrypts it.
inline bool DecryptAll(JobFixture& f, const std::string& container, DecryptionSettings s) {
    const std::string containers[] = {container};
    // Planning uses the same createFolder value as the decryption, so the name offsets fit the
    // settings. Without a plan nothing is decrypted and the result is false.
    std::optional<DecryptionPlan> plan = PlanDecryption(f.host, containers, s.createFolder);
    return plan && DecryptContainers(f.ctx, *plan, s);
}

// A container written by hand: plain entries with the given stored names. `tweak` may change
// each header (its index given) before it is written.
inline void HandContainer(const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& entries,
                          bool breakSecondSum = false,
                          const std::function<void(EntryHeader&, std::size_t)>& tweak = {}) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    std::size_t index = 0;
    for (const auto& [name, data] : entries) {
        EntryHeader h;
        h.name = name;
        // The length counts a terminating zero: "a.txt" gives 6.
        h.nameLength = static_cast<std::uint32_t>(name.size() + 1);
        h.storedSize = h.originalSize = static_cast<std::uint32_t>(data.size());
        h.checkValue = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        // Seconds are shifted by the epoch offset and then scaled to 100-nanosecond ticks, so all
        // three times are one fixed moment.
        h.lastWrite = h.lastAccess = h.creation =
            (915148800ULL + kFileTimeEpochOffset) * 10000000ULL;
        // Runs after the fields are filled and before they are serialized; the data written below
        // is unaffected, so a changed size or check value will disagree with it.
        if (tweak)
            tweak(h, index);
        std::vector<std::uint8_t> bytes = BuildHeaderBytes(h);
        // One bit is flipped in the finished bytes, where nothing recomputes a sum over them. With
        // fewer than two entries this has no effect.
        if (breakSecondSum && index == 1)
            bytes[2] ^= 1;
        WriteAll(fd.get(), bytes.data(), bytes.size());
        WriteAll(fd.get(), data.data(), data.size());
        ++index;
    }
    // The length is explicit because the zeros would end a C string at once. With no entries these
    // two bytes are the whole file.
    WriteAll(fd.get(), "\0\0", 2);
}

// `data` as one gzip member.
inline std::string Gzip(const std::string& data) {
    std::string out(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
    z_stream z{};
    // 31 is 15 + 16: the largest window, plus zlib's flag for a gzip wrapper instead of its own.
    // The 64 spare bytes above leave room for that wrapper, so one Z_FINISH call can complete the
    // stream.
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace vaultine::testing
