/*
 * Packs a file into a gzip file and unpacks it again through zlib, one buffer of kCompressionStep
 * bytes at a time. Both directions run the same loop: look for a stop, read, write, then publish
 * the running byte count for whoever shows the progress. Failures are returned and not reported,
 * and a target written in part stays on disk for the caller to deal with. GetCompressionRatio
 * works out the share for display in 32-bit arithmetic.
 */
#include "core/container/compression.h"

#include "core/host/abort_flag.h"
#include "core/io/failure.h"
#include "core/text/string_ids.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace vaultine {

namespace {

// Closes on the early returns, where the result no longer matters. Where a failed close means lost
// data, the pointer is released and closed by hand so its result can be checked.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct GzCloser {
    void operator()(gzFile_s* f) const { gzclose(f); }
};
using GzFile = std::unique_ptr<gzFile_s, GzCloser>;

} // namespace

// The check value is the CRC-32 of the bytes before compression. It is set before the first read,
// so an empty source leaves 0 in both counters.
Status zip(std::string_view source, std::string_view target, StageCounters& counters) {
    const char* op = "zip";
    File in(std::fopen(std::string(source).c_str(), "rb"));
    if (!in)
        return MakeFailure(op, LogPolicy::ShowOnly, text::kErrFopen, {source});
    GzFile out(gzopen(std::string(target).c_str(), "wb"));
    if (!out)
        return MakeFailure(op, LogPolicy::ShowOnly, text::kErrGzopen, {target});
    std::vector<unsigned char> buffer(kCompressionStep);
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    std::uint32_t total = 0;
    counters.checkValue = crc;
    counters.runningBytes = 0;
    for (;;) {
        if (AbortSeen())
            return AbortFailure(op);
        std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
        // fread gives 0 at the end and on an error alike; without ferror a read error would pass
        // for the end and leave a shortened archive that looks whole.
        if (n == 0 && std::ferror(in.get()))
            return MakeFailure(op, LogPolicy::ShowOnly, text::kErrFread,
                               {static_cast<unsigned>(kCompressionStep)});
        if (n == 0)
            break;
        crc = static_cast<std::uint32_t>(crc32(crc, buffer.data(), static_cast<uInt>(n)));
        if (gzwrite(out.get(), buffer.data(), static_cast<unsigned>(n)) != static_cast<int>(n))
            return MakeFailure(op, LogPolicy::ShowOnly, text::kErrGzwrite,
                               {static_cast<unsigned>(n)});
        total += static_cast<std::uint32_t>(n);
        counters.checkValue = crc;
        counters.runningBytes = total;
    }
    in.reset();
    // gzclose flushes the last deflate block and the trailer, so its result is the write's.
    if (gzclose(out.release()) != Z_OK)
        return MakeFailure(op, LogPolicy::ShowOnly, text::kErrGzclose, {});
    return {};
}

// Leaves counters.checkValue alone; here only the gzip trailer's own CRC, which zlib compares,
// vouches for the data.
Status unzip(std::string_view source, std::string_view target, StageCounters& counters) {
    const char* op = "unzip";
    GzFile in(gzopen(std::string(source).c_str(), "rb"));
    if (!in)
        return MakeFailure(op, LogPolicy::ShowOnly, text::kErrGzopen, {source});
    File out(std::fopen(std::string(target).c_str(), "wb"));
    if (!out)
        return MakeFailure(op, LogPolicy::ShowOnly, text::kErrFopen, {target});
    std::vector<unsigned char> buffer(kCompressionStep);
    std::uint32_t total = 0;
    counters.runningBytes = 0;
    for (;;) {
        if (AbortSeen())
            return AbortFailure(op);
        // gzdirect has its answer only once reading has begun, so it is asked after gzread. It is
        // also true for an empty source, which therefore fails instead of giving an empty target.
        int n = gzread(in.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        // zlib passes data without a gzip header through unchanged; for us that is damage.
        if (n < 0 || gzdirect(in.get()))
            return MakeFailure(op, LogPolicy::ShowOnly, text::kErrGzread,
                               {static_cast<unsigned>(kCompressionStep)});
        if (n == 0)
            break;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out.get()) !=
            static_cast<std::size_t>(n))
            return MakeFailure(op, LogPolicy::ShowOnly, text::kErrFwrite,
                               {static_cast<unsigned>(n)});
        total += static_cast<std::uint32_t>(n);
        counters.runningBytes = total;
    }
    // A stream cut short reads as a clean end in some zlib versions; the reader's error state
    // says whether the trailer (and its CRC) was really reached.
    int errnum = Z_OK;
    gzerror(in.get(), &errnum);
    if (errnum != Z_OK && errnum != Z_STREAM_END)
        return MakeFailure(op, LogPolicy::ShowOnly, text::kErrGzread,
                           {static_cast<unsigned>(kCompressionStep)});
    // The last buffered bytes may reach the disk only now, so a full disk can show up first in
    // this result.
    if (std::fclose(out.release()) != 0)
        return MakeFailure(op, LogPolicy::ShowOnly, text::kErrFclose, {});
    if (gzclose(in.release()) != Z_OK)
        return MakeFailure(op, LogPolicy::ShowOnly, text::kErrGzclose, {});
    return {};
}

// Works out compressed * 1000 / original. Each of three rounds multiplies c by ten or, where that
// would pass 32 bits, divides o by ten. 500 of 2000 gives 500000 / 2000 = 250, that is 25.0 %;
// 1000000000 of 2000000000 gives 1000000000 / 2000000 = 500.
std::uint32_t GetCompressionRatio(std::uint32_t compressed, std::uint32_t original) {
    std::uint32_t c = compressed, o = original;
    for (int i = 0; i < 3; ++i) {
        if (c > 429496729U)
            o /= 10;
        else
            c *= 10;
    }
    // Adding half of o for the rounding can itself pass 32 bits: 4294000000 of 4294000000 arrives
    // here with o = 4294000, so both are halved and the result is still 1000.
    if (static_cast<std::uint64_t>(c) + o / 2 > 0xFFFFFFFFULL) {
        c /= 2;
        o /= 2;
    }
    // Besides an empty original, this catches one below 1000 that the divisions brought down to 0
    // beside a very large c.
    if (o == 0)
        return 0;
    return (c + o / 2) / o;
}

} // namespace vaultine
