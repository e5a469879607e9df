/*
 * Tests that gzip files written and read in-process agree with the gzip program and with zlib's
 * CRC-32, and that damage, missing files and aborts end with their own error numbers. The file
 * stages work from path to path and fill a StageCounters; Reported hands their result to the
 * recording host, and the tests then read the last error number. Gzip streams held in memory also
 * go through GzipInflater, which takes pieces and passes its output to a callback, and through
 * InflateWhole, which fills one buffer or gives nothing.
 */
#include "core/container/compression.h"
#include "core/container/gzip_stream.h"

#include "core/host/abort_flag.h"
#include "core/host/report.h"
#include "core/io/last_error.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <zlib.h>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

// The fixed seed gives the same bytes on each run, and a shorter result is the start of a longer
// one. A round adds 34 characters of text and one random byte, so 100000 bytes take 2858 rounds
// (100030 bytes) before the cut.
std::string MixedData(std::size_t size) {
    std::mt19937 rng(7);
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        s += "line of text that compresses well ";
        // The cast keeps the low eight bits of the draw, so zero bytes and bytes above 127 turn up
        // and the data is not plain text.
        s += static_cast<char>(rng());
    }
    s.resize(size);
    return s;
}

// Waits for the command to end, so files it writes are complete on return; 0 means that the shell
// reported success. Callers put paths in single quotes, which a quote inside a path would break.
int Shell(const std::string& command) {
    return std::system(command.c_str());
}

TEST(Compression, ZipIsReadByGzipAndUnzipReadsGzip) {
    TempDir dir;
    RecordingHost host;
    StageCounters counters;
    const std::string data = MixedData(100000);
    WriteFile(dir / "in", data);
    ASSERT_TRUE(Reported(host, zip(dir / "in", dir / "in.gz", counters)));
    // The counter holds bytes before compression. The same counters object is used for unzip below
    // and must then show 100000 again, not 200000, so a stage does not add to an earlier one's
    // count.
    EXPECT_EQ(counters.runningBytes.load(), data.size());
    // The check value is the CRC-32 of the uncompressed data, computed here independently with
    // zlib.
    EXPECT_EQ(counters.checkValue.load(),
              crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    ASSERT_EQ(Shell("gzip -d -c '" + (dir / "in.gz") + "' > '" + (dir / "by-gzip") + "'"), 0);
    EXPECT_EQ(ReadFile(dir / "by-gzip"), data);

    // The other direction: a file made by the gzip program, with the header that program writes,
    // goes through unzip.
    ASSERT_EQ(Shell("gzip -c '" + (dir / "in") + "' > '" + (dir / "from-gzip.gz") + "'"), 0);
    ASSERT_TRUE(Reported(host, unzip(dir / "from-gzip.gz", dir / "out", counters)));
    EXPECT_EQ(ReadFile(dir / "out"), data);
    EXPECT_EQ(counters.runningBytes.load(), data.size());
    EXPECT_TRUE(host.errors.empty());
}

TEST(Compression, EmptyFileRoundTripsWithCheckValueZero) {
    TempDir dir;
    RecordingHost host;
    StageCounters counters;
    WriteFile(dir / "empty", "");
    ASSERT_TRUE(Reported(host, zip(dir / "empty", dir / "empty.gz", counters)));
    // The CRC-32 of no bytes is 0. The file itself is still not empty, because a gzip member has a
    // header and a trailer around its data.
    EXPECT_EQ(counters.checkValue.load(), 0U);
    EXPECT_GT(ReadFile(dir / "empty.gz").size(), 0U);
    ASSERT_TRUE(Reported(host, unzip(dir / "empty.gz", dir / "back", counters)));
    EXPECT_EQ(ReadFile(dir / "back"), "");
}

TEST(Compression, DamagedStreamsGive2555) {
    TempDir dir;
    RecordingHost host;
    StageCounters counters;
    WriteFile(dir / "in", MixedData(50000));
    ASSERT_TRUE(Reported(host, zip(dir / "in", dir / "in.gz", counters)));
    std::string gz = ReadFile(dir / "in.gz");
    std::string flipped = gz;
    // The middle byte lies in the compressed data, well away from header and trailer; the XOR
    // turns over four of its bits.
    flipped[gz.size() / 2] ^= 0x55;
    // A gzip trailer is the CRC-32 and then the length, four bytes each. Cutting 20 bytes
    // therefore takes the trailer and 12 bytes of data, while the bad trailer keeps the right CRC
    // and claims 0x04030201 bytes instead of 50000.
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"flipped", flipped},
        {"truncated", gz.substr(0, gz.size() - 20)},
        {"bad trailer", gz.substr(0, gz.size() - 4) + "\x01\x02\x03\x04"},
        {"not gzip", "plain text that is not a gzip stream"},
    };
    // The cases share one input and one output name, so each starts with whatever the one before
    // left behind.
    for (const Case& c : cases) {
        WriteFile(dir / "bad.gz", c.bytes);
        EXPECT_FALSE(Reported(host, unzip(dir / "bad.gz", dir / "bad.out", counters))) << c.name;
        EXPECT_EQ(GetLastErrorNumber(), 2555) << c.name;
        EXPECT_EQ(host.errors.back().caption, "unzip()");
    }
}

TEST(Compression, OpenFailuresAndAbort) {
    TempDir dir;
    RecordingHost host;
    StageCounters counters;
    // A missing input has a different number in each direction: 2017 from zip, 2554 from unzip.
    EXPECT_FALSE(Reported(host, zip(dir / "missing", dir / "x.gz", counters)));
    EXPECT_EQ(GetLastErrorNumber(), 2017);
    EXPECT_FALSE(Reported(host, unzip(dir / "missing.gz", dir / "x", counters)));
    EXPECT_EQ(GetLastErrorNumber(), 2554);

    WriteFile(dir / "in", MixedData(100000));
    // The two failures above were reported to the host, so the abort is judged by the count
    // staying the same, not by the list being empty.
    std::size_t errors = host.errors.size();
    RequestAbort();
    EXPECT_FALSE(Reported(host, zip(dir / "in", dir / "in.gz", counters)));
    // The request belongs to the process, not to this host; left set, it would reach the tests
    // that run after this one.
    ClearAbortRequest();
    EXPECT_EQ(GetLastErrorNumber(), 2581);
    EXPECT_EQ(host.errors.size(), errors); // an abort shows nothing
}

// The ratio is in thousandths, rounded to the nearest: 2 of 3 is 666.7 and gives 667, 1 of 3 gives
// 333. A second argument of 0 gives 0 instead of a division, and a result that grew gives more
// than 1000.
TEST(Compression, RatioTable) {
    EXPECT_EQ(GetCompressionRatio(453, 1000), 453U);
    EXPECT_EQ(GetCompressionRatio(0, 0), 0U);
    EXPECT_EQ(GetCompressionRatio(5, 0), 0U);
    EXPECT_EQ(GetCompressionRatio(1200, 1000), 1200U);
    EXPECT_EQ(GetCompressionRatio(1, 3), 333U);
    EXPECT_EQ(GetCompressionRatio(2, 3), 667U);
    // Near the 32-bit limits the arithmetic scales instead of overflowing.
    EXPECT_EQ(GetCompressionRatio(0xFFFFFFFFU, 0xFFFFFFFFU), 1000U);
    // 0x80000000 times 1000 needs more than 32 bits, so a plain 32-bit product would wrap; the
    // true share is just over one half.
    EXPECT_EQ(GetCompressionRatio(0x80000000U, 0xFFFFFFFFU), 500U);
    EXPECT_EQ(GetCompressionRatio(4000000000U, 4000000000U), 1000U);
}

// Several members, as gzip writes for concatenated files and zlib's reader reads, in pieces of
// any size; bytes after the last member are ignored as that reader ignores them; a stream cut
// inside a member, or a damaged one, is damage.
TEST(Compression, StreamStageReadsEveryMemberInPiecesOfAnySize) {
    TempDir dir;
    const std::string first = MixedData(70000), second = "second member";
    WriteFile(dir / "a", first);
    WriteFile(dir / "b", second);
    // The second command appends with >>, which puts two complete members one after the other in
    // one file.
    ASSERT_EQ(Shell("gzip -c '" + (dir / "a") + "' > '" + (dir / "ab.gz") + "' && gzip -c '" +
                    (dir / "b") + "' >> '" + (dir / "ab.gz") + "'"),
              0);
    const std::string two = ReadFile(dir / "ab.gz");
    // A member whose output ends exactly at the end of a work buffer, with its input used up.
    const std::string whole(65536, 'w');
    WriteFile(dir / "w", whole);
    ASSERT_EQ(Shell("gzip -c '" + (dir / "w") + "' > '" + (dir / "w.gz") + "'"), 0);
    const std::string buffers = ReadFile(dir / "w.gz");
    // The expected status is the one reached at the end, whether Write or Finish gives it. Cutting
    // four bytes removes the length field of the second member's trailer, so all its data is there
    // and only the end is missing.
    struct Case {
        const char* name;
        std::string stream;
        GzipInflater::Status end;
        std::string out;
    } const cases[] = {
        {"two members", two, GzipInflater::Status::Ok, first + second},
        {"whole buffers", buffers, GzipInflater::Status::Ok, whole},
        {"trailing zeros", two + std::string(5, '\0'), GzipInflater::Status::Ok, first + second},
        {"trailing text", two + "not gzip", GzipInflater::Status::Ok, first + second},
        {"cut in the second", two.substr(0, two.size() - 4), GzipInflater::Status::Damaged, ""},
    };
    for (const Case& c : cases)
        for (std::size_t step :
             {std::size_t{1}, std::size_t{7}, std::size_t{4096}, c.stream.size()}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", pieces of " << step);
            std::string inflated;
            // The callback appends, so output handed over in several parts is joined in order.
            GzipInflater inflater([&](const std::uint8_t* d, std::size_t n) {
                inflated.append(reinterpret_cast<const char*>(d), n);
                return true;
            });
            GzipInflater::Status status = GzipInflater::Status::Ok;
            for (std::size_t pos = 0; pos < c.stream.size() && status == GzipInflater::Status::Ok;
                 pos += step) {
                // Each piece in a buffer of its own size, so a read past it is seen (sanitizers).
                const std::size_t end = std::min(pos + step, c.stream.size());
                const std::vector<std::uint8_t> piece(c.stream.begin() + static_cast<long>(pos),
                                                      c.stream.begin() + static_cast<long>(end));
                status = inflater.Write(piece.data(), piece.size());
            }
            // Finish is asked only after every Write went well. It is the call that knows no more
            // input will come, which a single Write cannot tell.
            if (status == GzipInflater::Status::Ok)
                status = inflater.Finish();
            EXPECT_EQ(status, c.end);
            // For a damaged stream the output is not compared, because parts of it may have been
            // passed on before the damage showed.
            if (c.end == GzipInflater::Status::Ok) {
                EXPECT_EQ(inflated, c.out);
            }
        }
    std::string damaged = two;
    // The first member holds 70000 bytes before compression and the second 13, so the middle of
    // the file falls in the first member's data.
    damaged[damaged.size() / 2] ^= 0x55;
    GzipInflater inflater([](const std::uint8_t*, std::size_t) { return true; });
    GzipInflater::Status status =
        inflater.Write(reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size());
    // Damage may show during Write or only at the end, and either is accepted.
    EXPECT_EQ(status == GzipInflater::Status::Ok ? inflater.Finish() : status,
              GzipInflater::Status::Damaged);

    // Held whole, a stream is inflated at once where every member decodes cleanly and fits, and
    // is left to the streaming stage (nothing) otherwise: damage, too little room, or a member
    // that is not one, which the streaming stage takes for trailing bytes.
    struct Whole {
        const char* name;
        std::string stream;
        std::size_t room;
        std::optional<std::string> out;
    } const wholes[] = {
        {"two members", two, first.size() + second.size(), first + second},
        {"room to spare", two, first.size() + second.size() + 100, first + second},
        {"whole buffers", buffers, whole.size(), whole},
        {"trailing zeros", two + std::string(5, '\0'), 80000, first + second},
        {"trailing text", two + "not gzip", 80000, first + second},
        {"trailing gzip magic", two + "\x1f\x8b junk", 80000, std::nullopt},
        {"one byte short of room", two, first.size() + second.size() - 1, std::nullopt},
        {"cut in the second", two.substr(0, two.size() - 4), 80000, std::nullopt},
        {"damaged", damaged, 80000, std::nullopt},
        {"empty", "", 10, std::nullopt},
    };
    for (const Whole& w : wholes) {
        SCOPED_TRACE(w.name);
        std::vector<std::uint8_t> out(w.room);
        std::optional<std::size_t> made =
            InflateWhole(reinterpret_cast<const std::uint8_t*>(w.stream.data()), w.stream.size(),
                         out.data(), out.size());
        // This must stop the test on a mismatch, since the expected text is dereferenced below
        // whenever a size came back.
        ASSERT_EQ(made.has_value(), w.out.has_value());
        if (made) {
            // The result is the number of bytes made, which can be less than the room: of 80000
            // bytes only the first 70013 are compared.
            EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(*made)), *w.out);
        }
    }
}

} // namespace
} // namespace vaultine

namespace vaultine {
namespace {

// Joins the two in-process halves: what zip writes to a file must pass through the inflater in a
// single Write.
TEST(Compression, StreamStageReadsWhatTheFileStageWrites) {
    TempDir dir;
    RecordingHost host;
    StageCounters counters;
    const std::string data = MixedData(200000);
    WriteFile(dir / "in", data);
    ASSERT_TRUE(Reported(host, zip(dir / "in", dir / "in.gz", counters)));
    const std::string streamed = ReadFile(dir / "in.gz");
    std::string inflated;
    GzipInflater inflater([&](const std::uint8_t* d, std::size_t n) {
        inflated.append(reinterpret_cast<const char*>(d), n);
        return true;
    });
    ASSERT_EQ(
        inflater.Write(reinterpret_cast<const std::uint8_t*>(streamed.data()), streamed.size()),
        GzipInflater::Status::Ok);
    EXPECT_EQ(inflater.Finish(), GzipInflater::Status::Ok);
    EXPECT_EQ(inflated, data);
}

} // namespace
} // namespace vaultine
