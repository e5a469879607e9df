/*
 * Checks how a file's first bytes decide which kind of container it is, and how a legacy header is
 * read into the same EntryHeader as our own. The input is built byte by byte: LegacyBody lays out
 * a body, LegacyEntry puts its length and sum in front, and OwnEntry takes its bytes from the real
 * header builder. The first test writes such bytes to files and classifies them by path; the later
 * ones hand them straight to ParseHeaderBytes with the time zone held at UTC.
 */
#include "core/container/entry_header.h"
#include "core/container/file_kind.h"
#include "core/container/legacy_header.h"

#include "core/io/last_error.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vaultine {
namespace {

using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

std::string Bytes(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

std::string OwnEntry() {
    EntryHeader h;
    h.name = "/a";
    // One more than the two characters of the name, while the legacy headers below count just the
    // characters (12 for REPORT12.TXT).
    h.nameLength = 3;
    return Bytes(BuildHeaderBytes(h));
}

// A legacy body: marker, sizes, time, two unread bytes, name, check value and trailer.
std::vector<std::uint8_t> LegacyBody(const char* marker, std::uint32_t time, std::string name) {
    std::vector<std::uint8_t> b(marker, marker + 5);
    auto put32 = [&](std::uint32_t v) {
        // Lowest byte first whatever the machine's own order: 17 is written as 11 00 00 00.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(17);
    put32(10);
    put32(time);
    b.push_back(0);
    b.push_back(0);
    // This length byte lands at offset 19 of the body: 5 for the marker, 12 for the three integers
    // and 2 unread bytes. The damage test overwrites it by that number.
    b.push_back(static_cast<std::uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    // The check value is stored low byte first, so 34 12 is read back as 0x1234.
    b.insert(b.end(), {0x34, 0x12, 0xEE, 0x99, 0x99});
    return b;
}

// The sum is taken over the body as passed in, so a body altered beforehand still gets a matching
// sum. The length has one byte, so the body, 25 bytes plus the name, must stay within 255.
std::vector<std::uint8_t> LegacyEntry(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> e(2 + body.size());
    e[0] = static_cast<std::uint8_t>(body.size());
    e[1] = calc_headersum(body);
    std::copy(body.begin(), body.end(), e.begin() + 2);
    return e;
}

TEST(ArcFileKind, PlainSelfExtractingLegacyAndUnknown) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        // 1 is our own container from the first byte, 2 the same behind a stub, 3 a legacy one
        // with or without its stub, and 0 anything else, a missing file included.
        int kind;
        std::uint64_t offset;
        // Compared only where kind is 3. The same -DE2- marker gives 2 at the start of the file
        // and 18 behind the legacy stub.
        int legacy;
    };
    std::string sfx = std::string(kSfxStubSize, '\x7f') + OwnEntry();
    // The length must be given: the sum byte is zero, and a plain C string would end there.
    const std::string de2("\x19\x00-DE2-", 7);
    std::string legacyDe2 = de2 + std::string(40, 'x');
    std::string legacySfx = std::string(kLegacySfxOffset, 'S') + de2 + "rest";
    // A valid own header first: a marker further on must not make it legacy.
    std::string ownWithMarker = OwnEntry() + std::string("\x19\x00-DES-", 7);
    // Two length bytes and a sum byte, then a different value where the magic belongs.
    std::string notMagic = OwnEntry();
    notMagic[3] = '\x38';
    const Case cases[] = {
        {"plain", OwnEntry() + std::string(2, '\0'), 1, 0, 0},
        {"sfx", sfx, 2, kSfxStubSize, 0},
        {"legacy", legacyDe2, 3, 0, 2},
        {"legacy sfx", legacySfx, 3, kLegacySfxOffset, 18},
        {"own with marker", ownWithMarker, 1, 0, 0},
        {"not magic", notMagic, 0, 0, 0},
        {"short", "ab", 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string path = dir / c.name;
        WriteFile(path, c.content);
        ContainerKind k = ClassifyContainer(path);
        EXPECT_EQ(k.kind, c.kind) << c.name;
        EXPECT_EQ(k.offset, c.offset) << c.name;
        if (c.kind == 3) {
            EXPECT_EQ(GetLegacyKind(path), c.legacy) << c.name;
        }
    }
    EXPECT_EQ(GetArcFileKind(dir / "missing"), 0);
    EXPECT_EQ(GetLegacyKind(dir / "missing"), 0);
}

// Sets TZ to UTC for each test, so expected times can be written as UTC, and puts the old setting
// back afterwards. Each change is followed by tzset, which makes the C library take it up.
class LegacyHeader : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadTz_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::string saved_;
    // Tells an unset TZ from an empty one, since saved_ is empty for both and they have to be
    // restored differently.
    bool hadTz_ = false;
};

TEST_F(LegacyHeader, FieldsMarkersAndName) {
    const std::pair<const char*, int> markers[] = {
        {"-DES-", 4}, {"-DE2-", 5}, {"-DE3-", 6}, {"-SRT-", 7}};
    for (auto [marker, type] : markers) {
        RecordingHost host;
        EntryHeader h;
        auto entry = LegacyEntry(LegacyBody(marker, 0, "REPORT12.TXT"));
        ASSERT_EQ(ReportedHeader(host, ParseHeaderBytes(entry, h, kKindLegacy)),
                  ReadHeaderResult::Entry)
            << marker;
        EXPECT_EQ(h.encryptionType, type);
        EXPECT_EQ(h.name, "REPORT12.TXT");
        EXPECT_EQ(h.nameLength, 12U);
        EXPECT_EQ(h.storedSize, 17U);
        EXPECT_EQ(h.originalSize, 10U);
        EXPECT_EQ(h.checkValue, 0x1234U);
        // The body has no fields for this and the three values below; the parser supplies them
        // itself.
        EXPECT_EQ(h.attributes, 0x80U);
        EXPECT_EQ(h.encryptionMode, 0);
        EXPECT_EQ(h.encryptionOrder, 1);
        EXPECT_EQ(h.compressionType, 0);
    }
}

// The hour goes back by six and wraps within the day, and the date never changes: 07:30 becomes
// 01:30, but 03:00 becomes 21:00 of the same 25 December, not of the 24th.
TEST_F(LegacyHeader, HourMovesBackSixHoursOnTheSameDay) {
    // 1998-12-25 at the given UTC hour and minute; TZ is UTC here.
    const std::uint32_t day = 914544000;
    struct Case {
        int hour, minute, expectedHour;
    } const cases[] = {{7, 30, 1}, {3, 0, 21}, {6, 0, 0}, {23, 59, 17}, {0, 0, 18}};
    for (const Case& c : cases) {
        RecordingHost host;
        EntryHeader h;
        auto entry = LegacyEntry(LegacyBody("-DES-", day + c.hour * 3600 + c.minute * 60, "N"));
        ASSERT_EQ(ReportedHeader(host, ParseHeaderBytes(entry, h, kKindLegacy)),
                  ReadHeaderResult::Entry);
        const FileTime expected =
            (static_cast<std::uint64_t>(day + c.expectedHour * 3600 + c.minute * 60) +
             kFileTimeEpochOffset) *
            10000000ULL;
        EXPECT_EQ(h.lastWrite, expected) << c.hour << ":" << c.minute;
        EXPECT_EQ(h.creation, expected);
        EXPECT_EQ(h.lastAccess, expected);
    }
}

TEST_F(LegacyHeader, EndMarkerAndDamage) {
    RecordingHost host;
    EntryHeader h;
    const std::vector<std::uint8_t> end = {0};
    EXPECT_EQ(ReportedHeader(host, ParseHeaderBytes(end, h, kKindLegacy)), ReadHeaderResult::End);

    // Altered before LegacyEntry adds the sum, so the sum agrees and it is the name length, 200 in
    // a body of 29 bytes, that is refused with 6461.
    auto body = LegacyBody("-DES-", 0, "NAME");
    body[19] = 200; // a name length past the body
    EXPECT_EQ(ReportedHeader(host, ParseHeaderBytes(LegacyEntry(body), h, kKindLegacy)),
              ReadHeaderResult::Failed);
    EXPECT_EQ(GetLastErrorNumber(), 6461);
    auto entry = LegacyEntry(LegacyBody("-DES-", 0, "NAME"));
    // Here the body is intact and just its sum is wrong, which has a number of its own.
    entry[1] ^= 1;
    EXPECT_EQ(ReportedHeader(host, ParseHeaderBytes(entry, h, kKindLegacy)),
              ReadHeaderResult::Failed);
    EXPECT_EQ(GetLastErrorNumber(), 2550);
}

} // namespace
} // namespace vaultine
