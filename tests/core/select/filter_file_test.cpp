/*
 * Checks the text format of saved filters: a CRC line followed by a body of named fields. Sets are
 * saved and loaded again or compared with sample files, and damaged files are fed to the loader.
 * Each refusal must leave the caller's set as it was, set the last error number and show one
 * message on the host.
 */
#include "core/io/last_error.h"
#include "core/select/filter_file.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

const std::string kData = VAULTINE_TEST_DATA_DIR "/filters/";

// Starts from 0, as zlib expects for a new checksum, and covers the body alone, without the CRC
// line.
std::uint32_t Crc(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A file whose CRC line fits its body.
std::string WithCrc(const std::string& body) {
    char line[32];
    // %x writes no leading zeros, so a small checksum gives a line with fewer than eight digits.
    // The longest line, with eight, fits the buffer easily.
    std::snprintf(line, sizeof line, "CRC=%x\n", Crc(body));
    return line + body;
}

SystemTime Date(int y, int m, int d, int hour = 0) {
    SystemTime t;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint16_t>(m);
    t.day = static_cast<std::uint16_t>(d);
    t.hour = static_cast<std::uint16_t>(hour);
    return t;
}

TEST(FilterFile, DefaultSetIsWrittenByteForByte) {
    FilterSet set = DefaultFilterSet(Date(2024, 3, 15, 10));
    EXPECT_EQ(FormatFilterFile(set), ReadFile(kData + "default.flt"));
    TempDir dir;
    RecordingHost host;
    ASSERT_TRUE(SaveFilterToFile(host, dir / "f.flt", set));
    EXPECT_EQ(ReadFile(dir / "f.flt"), ReadFile(kData + "default.flt"));
    EXPECT_EQ(GetLastErrorNumber(), 0);
}

TEST(FilterFile, RoundTripKeepsSpacesNegativeFieldsAndTimeOfDay) {
    FilterSet set = DefaultFilterSet(Date(2024, 3, 15, 10));
    set.name = {0, "  my files [a-c]*.txt  ", 1, 0};
    // Year 999 gives the number 9990102, one digit short of eight, and is padded with a blank. The
    // month count 0xFFFFFFFF is written as -1 and must come back as the same 32 bits.
    set.date = {0, kDateBetween, Date(999, 1, 2), Date(2024, 12, 31), 0xFFFFFFFF, 0};
    set.size = {0, kSizeBetween, 0, 4294967295U, 7, 8};
    set.attrib = {0, 0x80000021, 1};
    TempDir dir;
    RecordingHost host;
    ASSERT_TRUE(SaveFilterToFile(host, dir / "f.flt", set));
    EXPECT_NE(ReadFile(dir / "f.flt").find("nMonth=-1\n"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "f.flt").find("stFrom= 9990102\n"), std::string::npos);

    // Starts from another date and hour, so that values the file does not store can be told from
    // loaded ones.
    FilterSet loaded = DefaultFilterSet(Date(2000, 6, 7, 5));
    ASSERT_TRUE(LoadFilterFromFile(host, dir / "f.flt", loaded));
    EXPECT_EQ(loaded.name, set.name);
    EXPECT_EQ(loaded.size, set.size);
    EXPECT_EQ(loaded.attrib, set.attrib);
    EXPECT_EQ(loaded.date.nMonth, 0xFFFFFFFFU);
    EXPECT_EQ(loaded.date.stFrom, Date(999, 1, 2));
    EXPECT_EQ(loaded.date.stTo.day, 31);
    EXPECT_EQ(loaded.date.stTo.hour, 5); // only the date is stored
    EXPECT_TRUE(host.errors.empty());
}

TEST(FilterFile, ShortCrcLoadsLikeAnyOther) {
    RecordingHost host;
    FilterSet set = DefaultFilterSet(Date(2024, 3, 15));
    ASSERT_TRUE(LoadFilterFromFile(host, kData + "short_crc.flt", set));
    EXPECT_EQ(set.name.pszName, "*.doc286");
    EXPECT_EQ(set.name.fAll, 0U);
}

TEST(FilterFile, EditedBodyIsRefusedWithTheCrcMessage) {
    RecordingHost host;
    FilterSet set = DefaultFilterSet(Date(2024, 3, 15));
    // A recognisable name makes sure that a partly loaded set would differ from the copy taken
    // next.
    set.name.pszName = "unchanged";
    const FilterSet before = set;
    std::string path = kData + "edited_body.flt";
    EXPECT_FALSE(LoadFilterFromFile(host, path, set));
    EXPECT_EQ(set, before);
    EXPECT_EQ(GetLastErrorNumber(), 2559);
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0].caption, "LoadFilterFromFile()");
    std::string edited = ReadFile(path);
    char expected[512];
    // The first number is computed from everything after the first line end; the second is the one
    // the file carries in its CRC line.
    std::snprintf(expected, sizeof expected,
                  "LoadFilterFromFile() : CRC error (%x != 5f3bd9c4) -> corruption of %s or "
                  "wrong key !",
                  Crc(edited.substr(edited.find('\n') + 1)), path.c_str());
    EXPECT_EQ(host.errors[0].text, expected);
}

TEST(FilterFile, MalformedFilesAreRefusedAndChangeNothing) {
    const std::string file = ReadFile(kData + "default.flt");
    const std::string body = file.substr(file.find('\n') + 1);
    {
        // The cases below differ from a good file only where their names say.
        FilterSet good;
        // Shows that WithCrc rebuilds the good file exactly, so a case below fails for its own
        // change and not for a wrong checksum.
        ASSERT_EQ(ParseFilterFile(WithCrc(body), good).result, FilterFileParse::Ok);
        ASSERT_EQ(WithCrc(body), file);
    }
    struct Case {
        std::string name;
        std::string bytes;
    };
    // The cases with a damaged field carry a fitting checksum, or they would end with the CRC
    // message of the test above. The binary case passes its length, because a zero byte would
    // otherwise end the string at once.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"no CRC line", ReadFile(kData + "no_crc_line.flt")},
        {"CRC of nine digits", "CRC=1234567890\n" + body},
        {"CRC not hexadecimal", "CRC=xyz\n" + body},
        {"binary", std::string("\x00\xff\r\n\x01", 5)},
        {"field missing", WithCrc(body.substr(0, body.rfind("fExact")))},
        {"field misspelt", WithCrc("[Name]\nfAl=1\n" + body.substr(body.find("pszName")))},
        {"number with junk", WithCrc("[Name]\nfAll=1x\n" + body.substr(body.find("pszName")))},
        {"number too large",
         WithCrc("[Name]\nfAll=4294967296\n" + body.substr(body.find("pszName")))},
        {"body too long", WithCrc(body + std::string(2048, '#'))},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // A new host for each case, since exactly one error is expected from each load.
        RecordingHost host;
        FilterSet set = DefaultFilterSet(Date(2024, 3, 15));
        const FilterSet before = set;
        WriteFile(dir / "bad.flt", c.bytes);
        EXPECT_FALSE(LoadFilterFromFile(host, dir / "bad.flt", set)) << c.name;
        EXPECT_EQ(set, before) << c.name;
        EXPECT_EQ(GetLastErrorNumber(), 6653) << c.name;
        ASSERT_EQ(host.errors.size(), 1U) << c.name;
        EXPECT_EQ(host.errors[0].text,
                  "LoadFilterFromFile() : " + dir / "bad.flt" + " is not a valid filter file");
    }
}

TEST(FilterFile, MissingFileAndUnwritableTarget) {
    TempDir dir;
    RecordingHost host;
    FilterSet set;
    EXPECT_FALSE(LoadFilterFromFile(host, dir / "missing.flt", set));
    // Reading and writing fail with different numbers, and the missing folder is not created for
    // the save.
    EXPECT_EQ(GetLastErrorNumber(), 2014);
    EXPECT_FALSE(SaveFilterToFile(host, dir / "no/such/folder.flt", set));
    EXPECT_EQ(GetLastErrorNumber(), 2000);
    EXPECT_EQ(host.errors.size(), 2U);
}

} // namespace
} // namespace vaultine
