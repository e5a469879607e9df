/*
 * Checks the byte layout of an entry header, how damaged headers are rejected, and how a header is
 * filled from a file on disk. One sample header feeds the layout, round-trip and damage tests, so
 * its field values, the hand-written bytes and the offsets patched later must stay in step.
 * Serialized form is a two-byte little-endian body length, a one-byte sum of the body, then the
 * body: 64 fixed bytes, the name with its zero, and the extra data. Failures are checked through
 * the last error number and, in several tests, through messages collected by a recording host.
 */
#include "core/container/entry_header.h"
#include "core/text/string_ids.h"

#include "core/config/settings.h"
#include "core/host/report.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vaultine {
namespace {

using testing::RecordingHost;
using testing::TempDir;

// Characters that are not hex digits are dropped, so spaces can group the fields. Digits are then
// paired, and an odd one left at the end is ignored: "01 2" gives the single byte 0x01.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    // Written as i + 1 < size because size - 1 would wrap around on an empty string.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

EntryHeader SampleHeader() {
    EntryHeader h;
    h.encryptionType = kEncBlowfish;
    h.compressionType = kCompZip;
    h.encryptionOrder = 1;
    h.encryptionMode = 1;
    h.lastAccess = 0x01D1A2B3C4D5E6F7ULL;
    h.creation = 0x0102030405060708ULL;
    h.lastWrite = 0x1112131415161718ULL;
    h.attributes = 0x20;
    h.checkValue = 0xDEADBEEF;
    h.storedSize = 0x11;
    h.originalSize = 0x0A;
    h.name = "/x/a.txt";
    // Counts the terminating zero: 8 characters plus 1. It is set by hand, so it has to change
    // together with the name.
    h.nameLength = 9;
    h.iv = {1, 2, 3, 4, 5, 6, 7, 8};
    return h;
}

TEST(EntryHeader, GoldenBytes) {
    // The body as laid out by hand, field by field.
    const std::vector<std::uint8_t> body = FromHex("37190710 00 02 0000 03 01 01 01"
                                                   "F7E6D5C4B3A2D101 0807060504030201"
                                                   "1817161514131211 20000000 EFBEADDE"
                                                   "11000000 0A000000 0900 0000"
                                                   "0102030405060708"
                                                   "2F782F612E74787400");
    ASSERT_EQ(body.size(), 73U); // 64 + name length 9 + extra length 0
    unsigned sum = 0;
    for (std::uint8_t b : body)
        sum += b;
    // The sum is worked out here without calc_headersum, so a mistake in that function cannot hide
    // itself. The length 73 fits in the low byte, leaving the high byte 0.
    std::vector<std::uint8_t> expected = {73, 0, static_cast<std::uint8_t>(sum % 256)};
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(BuildHeaderBytes(SampleHeader()), expected);
}

TEST(EntryHeader, WriteThenReadRoundTripsEveryField) {
    TempDir dir;
    RecordingHost host;
    EntryHeader h = SampleHeader();
    h.extra = {0xAA, 0xBB};
    h.extraLength = 2;
    std::string path = dir / "c.vaulx";
    {
        // The inner scope ends the writer's descriptor before the file is opened again for reading
        // from its start.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT, 0600));
        ASSERT_TRUE(Reported(host, write_header(fd.get(), h)));
        // Two zero bytes where the next length would stand mark the end of the entries.
        std::uint8_t end[2] = {0, 0};
        ASSERT_TRUE(WriteAll(fd.get(), end, 2));
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY));
    EntryHeader r;
    std::uint32_t length = 0;
    ASSERT_EQ(read_header(host, fd.get(), r, length, 1), ReadHeaderResult::Entry);
    // 64 fixed bytes + 9 for the name + 2 extra bytes = 75; the three leading length and sum bytes
    // are not counted.
    EXPECT_EQ(length, 75U);
    EXPECT_EQ(BuildHeaderBytes(r), BuildHeaderBytes(h));
    EXPECT_EQ(r.name, "/x/a.txt");
    EXPECT_EQ(r.extra, h.extra);
    // A nonzero number is planted first, so the zero expected below proves that reaching the end
    // marker clears it. This read continues where the first one stopped.
    SetLastErrorNumber(99);
    EXPECT_EQ(read_header(host, fd.get(), r, length, 1), ReadHeaderResult::End);
    EXPECT_EQ(GetLastErrorNumber(), 0);
    EXPECT_TRUE(host.errors.empty());
}

TEST(EntryHeader, DamagedHeadersAreRejectedWithTheirMessage) {
    const std::vector<std::uint8_t> good = BuildHeaderBytes(SampleHeader());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int number;
    };
    std::vector<Case> cases;
    auto sumOff = good;
    // Only the stored sum changes; the cast lets 255 wrap to 0, which is still a mismatch.
    sumOff[2] = static_cast<std::uint8_t>(sumOff[2] + 1);
    cases.push_back({"sum off by one", sumOff, 2550});
    // A header the file ends inside is called cut short, not a read error "errno 0".
    cases.push_back({"truncated body", {good.begin(), good.end() - 1}, text::kErrFileEndsEarly});
    cases.push_back({"one length byte", {good.begin(), good.begin() + 1}, text::kErrFileEndsEarly});
    cases.push_back({"no sum byte", {good.begin(), good.begin() + 2}, text::kErrFileEndsEarly});
    // Re-summed bodies whose lengths contradict each other.
    auto resum = [](std::vector<std::uint8_t> b) {
        // Without a fresh sum these cases would fail on the sum and never reach the length checks.
        // The vector is taken by value, so the caller's copy keeps its old sum.
        b[2] = calc_headersum({b.data() + 3, b.size() - 3});
        return b;
    };
    auto nameTooLong = good;
    // 3 skips the length and sum bytes; 52 is the body offset of the name length's low byte. 64 +
    // 200 is far more than the 73 bytes present.
    nameTooLong[3 + 52] = 200;
    cases.push_back({"name length past L", resum(nameTooLong), 6461});
    auto extraTooLong = good;
    // Body offset 54 is the extra length, so the total becomes 64 + 9 + 1 = 74, just one past the
    // 73 available.
    extraTooLong[3 + 54] = 1;
    cases.push_back({"extra length past L", resum(extraTooLong), 6461});
    auto noTerminator = good;
    // With no extra data, the last byte of the header is the name's terminating zero.
    noTerminator.back() = 'x';
    cases.push_back({"name without its zero", resum(noTerminator), 6461});
    auto zeroName = good;
    zeroName[3 + 52] = 0;
    cases.push_back({"name length 0", resum(zeroName), 6461});
    // Length 10 followed by ten zero bytes, whose sum 0 is correct, so only the short length can
    // cause the rejection.
    std::vector<std::uint8_t> shortBody = {10, 0, 0};
    shortBody.resize(13, 0);
    cases.push_back({"body shorter than 64", shortBody, 6461});

    for (const Case& c : cases) {
        // A new host and header for each case keep the count of one error exact and stop a name
        // from an earlier case being carried over.
        RecordingHost host;
        EntryHeader r;
        EXPECT_EQ(ReportedHeader(host, ParseHeaderBytes(c.bytes, r, 1)), ReadHeaderResult::Failed)
            << c.what;
        EXPECT_EQ(GetLastErrorNumber(), c.number) << c.what;
        // Stops the test before errors[0] is touched if nothing was recorded.
        ASSERT_EQ(host.errors.size(), 1U) << c.what;
        EXPECT_EQ(host.errors[0].caption, "read_header()") << c.what;
        EXPECT_TRUE(r.name.empty()) << c.what;
    }
}

// Types 0 to 6 must pass without a report; 7 is the first one refused, and its message carries the
// file name passed in.
TEST(EntryHeader, ValidTypes) {
    RecordingHost host;
    for (std::uint32_t t = 0; t <= 6; ++t)
        EXPECT_TRUE(ValidEncryptionType(host, "n", t));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_FALSE(ValidEncryptionType(host, "n", 7));
    EXPECT_EQ(host.errors.back().text,
              "ValidEncryptionType() : Unknown encryption type for file n, trying to skip");
    EXPECT_TRUE(ValidCompressionType(host, "n", 1));
    EXPECT_FALSE(ValidCompressionType(host, "n", 2));
    EXPECT_EQ(GetLastErrorNumber(), 2552);
}

TEST(GetHeader, FillsNameTimesAttributesAndTypes) {
    TempDir dir;
    RecordingHost host;
    std::string file = dir / "input.txt";
    testing::WriteFile(file, "hello");
    EncryptionSettings settings;
    settings.encryptionType = 2;
    settings.encryptionMode = 0;
    settings.encryptionOrder = 1;
    settings.compressionType = 1;
    EntryHeader h;
    ASSERT_TRUE(GetHeader(host, h, file, settings));
    // Stored with backslashes: "\\tmp\\...\\input.txt".
    std::string stored = file;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    EXPECT_EQ(h.name, stored);
    // Swapping slashes keeps the length, so the path size plus the terminating zero still holds.
    EXPECT_EQ(h.nameLength, file.size() + 1);
    EXPECT_EQ(h.BodyLength(), 64 + file.size() + 1);
    EXPECT_EQ(h.hostSystem, 2);
    EXPECT_EQ(h.encryptionType, 2);
    EXPECT_EQ(h.encryptionMode, 0);
    EXPECT_EQ(h.encryptionOrder, 1);
    EXPECT_EQ(h.compressionType, 1);
    EXPECT_EQ(h.attributes, 0x20U);
    // The file is created while the test runs, so its time can only be checked against a lower
    // bound.
    EXPECT_GT(h.lastWrite, 116444736000000000ULL);
    // Still zero although the file holds five bytes: GetHeader does not fill in the stored size or
    // the check value.
    EXPECT_EQ(h.storedSize, 0U);
    EXPECT_EQ(h.checkValue, 0U);

    EXPECT_FALSE(GetHeader(host, h, dir / "missing", settings));
    EXPECT_EQ(GetLastErrorNumber(), 2014);
}

// Sizes take four bytes in the header, so 0xFFFFFFFF is the largest that fits. Both sides of that
// limit are tried: 0x100000000 is refused and one byte less is accepted.
TEST(GetHeader, RefusesInputsOf4GiBOrMore) {
    TempDir dir;
    RecordingHost host;
    std::string big = dir / "big";
    testing::WriteFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), 0x100000000LL), 0); // sparse: costs no disk
    EntryHeader h;
    EXPECT_FALSE(GetHeader(host, h, big, EncryptionSettings{}));
    EXPECT_EQ(GetLastErrorNumber(), 6460);
    ASSERT_EQ(::truncate(big.c_str(), 0xFFFFFFFFLL), 0);
    EXPECT_TRUE(GetHeader(host, h, big, EncryptionSettings{}));
}

} // namespace
} // namespace vaultine
