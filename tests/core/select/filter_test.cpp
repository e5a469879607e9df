/*
 * Builds FilterSet values and checks which samples MatchFilter lets through, for names, dates,
 * sizes and attributes. A filter and a sample share one type: a filter holds its bounds in the
 * fields where a sample holds the file's own values. The MatchFilter tests start from
 * DefaultFilterSet and narrow one member by clearing its fAll, so a failure points at that member.
 * They pass a fixed time as the current one, which keeps the date windows independent of the
 * clock. The remaining tests cover samples read from real files, time conversion, and the copying
 * of sets to and from settings and each other.
 */
#include "core/config/settings.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/select/filter.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace vaultine {
namespace {

using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

// Checks no ranges, which lets the conversion test build dates such as 29 February 2023. The day
// of the week stays at its default, so a converted date needs that field cleared before the two
// are compared.
SystemTime Date(int y, int m, int d, int hour = 0) {
    SystemTime t;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint16_t>(m);
    t.day = static_cast<std::uint16_t>(d);
    t.hour = static_cast<std::uint16_t>(hour);
    return t;
}

// A sample as GetFilterFromFile makes it, without a file.
FilterSet Sample(std::string path, std::uint32_t attributes = kAttrArchive,
                 SystemTime written = Date(2024, 3, 1), std::uint32_t kib = 0) {
    // The default set fills the fields that are not overwritten below, so a sample is a complete
    // FilterSet.
    FilterSet s = DefaultFilterSet(Date(2024, 3, 31));
    s.name.pszName = std::move(path);
    s.date.stFrom = s.date.stTo = written;
    // One KiB count goes into all four fields, so the sample gives the same size whichever bound
    // the filter tests.
    s.size.dwMin = s.size.dwMax = s.size.dwAtLeast = s.size.dwAtMost = kib;
    s.attrib.dwAttrib = attributes;
    return s;
}

// Noon rather than midnight, so the day and month windows are tried with a time of day in the
// current time.
const SystemTime kMarch31 = Date(2024, 3, 31, 12);

TEST(MatchFilter, DefaultSetPassesEverything) {
    FilterSet f = DefaultFilterSet(kMarch31);
    // The last sample differs from the first in attributes, date and size at once, so a default
    // that limits one of them would show here.
    for (const FilterSet& s : {Sample("/a/b.txt"), Sample("/a", kAttrDirectory),
                               Sample("/x", kAttrReadOnly, Date(1990, 1, 1), 99999)})
        EXPECT_TRUE(MatchFilter(f, s, kMarch31));
}

TEST(MatchFilter, NameTable) {
    struct Case {
        const char* pattern;
        std::uint32_t fCase, fSubFolder;
        const char* path;
        std::uint32_t attributes;
        bool pass;
    };
    // With fSubFolder 0 only the last path component is compared. With 1 the pattern must cover
    // the whole path, so READ.TXT fails while *.TXT still passes, its star taking the folders too.
    const std::vector<Case> cases = {
        {"*.TXT", 0, 0, "/any/where/Read.txt", kAttrArchive, true},
        {"*.TXT", 1, 0, "/any/where/Read.txt", kAttrArchive, false},
        {"READ.TXT", 0, 0, "/any/where/Read.txt", kAttrArchive, true},
        {"READ.TXT", 0, 1, "/any/where/Read.txt", kAttrArchive, false}, // the whole path
        {"*.TXT", 0, 1, "/any/where/Read.txt", kAttrArchive, true},
        {"/ANY/*", 0, 1, "/any/where/Read.txt", kAttrArchive, true},
        {"*.TXT", 0, 0, "/any/docs", kAttrDirectory, true}, // folders pass unless tested
        {"*.TXT", 0, 1, "/any/docs", kAttrDirectory, false},
        {"*.TXT", 0, 1, "/any/docs", 0xFFFFFFFF, false}, // not a folder: all ones
    };
    for (const Case& c : cases) {
        FilterSet f = DefaultFilterSet(kMarch31);
        // The fields are fAll, pszName, fCase and fSubFolder. The leading 0 makes the pattern
        // count.
        f.name = {0, c.pattern, c.fCase, c.fSubFolder};
        EXPECT_EQ(MatchFilter(f, Sample(c.path, c.attributes), kMarch31), c.pass)
            << c.pattern << " " << c.path << " " << c.fCase << c.fSubFolder;
    }
}

TEST(MatchFilter, DateTable) {
    struct Case {
        std::uint32_t type;
        SystemTime written;
        bool pass;
    };
    // Day rows: with 30-day months, 31 March is 3*30+31 = 121, less 30 is 91, which is 1 March
    // (3*30+1); 29 February is 89 and fails. Month rows ignore the day: December to March is 3
    // months and passes, November is 4. A date after the current time passes, since the day window
    // has no upper end.
    const std::vector<Case> cases = {
        // 360-day years and 30-day months: 31 March minus 30 days is 1 March.
        {kDateDays, Date(2024, 3, 1), true},
        {kDateDays, Date(2024, 2, 29), false},
        {kDateDays, Date(2025, 1, 1), true},
        {kDateMonths, Date(2023, 12, 31), true}, // three months back from March
        {kDateMonths, Date(2023, 11, 30), false},
        {kDateBetween, Date(2024, 1, 1), true},
        {kDateBetween, Date(2024, 2, 1), true},
        {kDateBetween, Date(2024, 2, 1, 1), false},
        {kDateBetween, Date(2023, 12, 31, 23), false},
        {9, Date(1900, 1, 1), true}, // other types pass
    };
    for (const Case& c : cases) {
        FilterSet f = DefaultFilterSet(kMarch31);
        f.date.fAll = 0;
        f.date.nType = c.type;
        // Both bounds are inclusive and stand at midnight, so 1 February passes at 00:00 and fails
        // at 01:00.
        f.date.stFrom = Date(2024, 1, 1);
        f.date.stTo = Date(2024, 2, 1);
        EXPECT_EQ(MatchFilter(f, Sample("/f", kAttrArchive, c.written), kMarch31), c.pass)
            << c.type << " " << c.written.year << "-" << c.written.month << "-" << c.written.day;
    }
}

TEST(MatchFilter, SizeBoundIsInKibOfTheFile) {
    TempDir dir;
    RecordingHost host;
    FilterSet f = DefaultFilterSet(kMarch31);
    f.size.fAll = 0;
    f.size.nType = kSizeAtLeast;
    f.size.dwAtLeast = 1;
    // Sizes are cut down to whole KiB: 1023 bytes give 0, 1024 give 1 and 5000 give 4, against a
    // lower bound of 1.
    for (auto [bytes, pass] : {std::pair{1023, false}, {1024, true}, {5000, true}}) {
        std::string path = dir / ("f" + std::to_string(bytes));
        WriteFile(path, std::string(static_cast<std::size_t>(bytes), 'x'));
        FilterSet sample;
        ASSERT_TRUE(GetFilterFromFile(host, path, sample));
        EXPECT_EQ(MatchFilter(f, sample, kMarch31), pass) << bytes;
    }
    FilterSet s = Sample("/f", kAttrArchive, Date(2024, 3, 1), 5);
    // A sample of 5 KiB sits on the lower bound of 5 to 6, which shows that the bound itself
    // passes.
    f.size = {0, kSizeBetween, 5, 6, 0, 0};
    EXPECT_TRUE(MatchFilter(f, s, kMarch31));
    // The last field is dwAtMost, so 5 KiB is over the limit of 4.
    f.size = {0, kSizeAtMost, 0, 0, 0, 4};
    EXPECT_FALSE(MatchFilter(f, s, kMarch31));
}

TEST(MatchFilter, AttributesExactOrShared) {
    FilterSet f = DefaultFilterSet(kMarch31);
    // With fExact set, the attributes must be equal, so a file with only one of the two bits
    // fails.
    f.attrib = {0, kAttrReadOnly | kAttrArchive, 1};
    EXPECT_FALSE(MatchFilter(f, Sample("/f", kAttrArchive), kMarch31));
    EXPECT_TRUE(MatchFilter(f, Sample("/f", kAttrReadOnly | kAttrArchive), kMarch31));
    // Without fExact one shared bit is enough; the hidden sample shares none.
    f.attrib.fExact = 0;
    EXPECT_TRUE(MatchFilter(f, Sample("/f", kAttrArchive), kMarch31));
    EXPECT_FALSE(MatchFilter(f, Sample("/f", kAttrHidden), kMarch31));
}

TEST(GetFilterFromFile, SampleOfAFileAndAMissingOne) {
    TempDir dir;
    RecordingHost host;
    // The leading dot is what gives the sample kAttrHidden.
    std::string path = dir / ".hidden";
    WriteFile(path, std::string(3000, 'x'));
    FilterSet sample;
    ASSERT_TRUE(GetFilterFromFile(host, path, sample));
    EXPECT_EQ(sample.name.pszName, path);
    // 3000 / 1024 is 2.9, cut down to 2.
    EXPECT_EQ(sample.size.dwMin, 2U);
    EXPECT_EQ(sample.size.dwAtMost, 2U);
    EXPECT_EQ(sample.attrib.dwAttrib, kAttrArchive | kAttrHidden);
    EXPECT_EQ(sample.date.stFrom, sample.date.stTo);
    // File times count units of 100 ns, so dividing by 10000000 compares whole seconds. SystemTime
    // keeps nothing finer than milliseconds, and the full values could differ.
    EXPECT_EQ(SystemTimeToFileTime(sample.date.stFrom).value() / 10000000,
              GetFileTimesOf(path)->lastWrite / 10000000);

    EXPECT_FALSE(GetFilterFromFile(host, dir / "missing", sample));
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0].caption, "GetFilterFromFile()");
    // A result of 0 from rfind with start 0 means "begins with", which leaves the rest of the
    // message unchecked.
    EXPECT_EQ(host.errors[0].text.rfind(
                  "GetFilterFromFile() : FindFirstFile() failed for " + dir / "missing", 0),
              0U);
    EXPECT_EQ(GetLastErrorNumber(), 2026);
}

TEST(SystemTime, FileTimeConversions) {
    EXPECT_EQ(SystemTimeToFileTime(Date(1601, 1, 1)), 0U);
    // From 1601 to 1970 there are 11644473600 seconds, times 10000000 units in each.
    EXPECT_EQ(SystemTimeToFileTime(Date(1970, 1, 1)), 116444736000000000ULL);
    SystemTime t = Date(2024, 2, 29, 23);
    t.minute = 59;
    t.second = 58;
    t.milliseconds = 123;
    SystemTime back = FileTimeToSystemTime(*SystemTimeToFileTime(t));
    EXPECT_EQ(back.dayOfWeek, 4); // a Thursday
    back.dayOfWeek = 0;
    EXPECT_EQ(back, t);
    // In turn: no leap day in 2023, month 13, 31 April, a year before file times begin, and day 0.
    // Each must give an empty result.
    for (SystemTime bad : {Date(2023, 2, 29), Date(2024, 13, 1), Date(2024, 4, 31),
                           Date(1600, 12, 31), Date(2024, 1, 0)})
        EXPECT_FALSE(SystemTimeToFileTime(bad)) << bad.year << "-" << bad.month << "-" << bad.day;
}

TEST(FilterSet, DefaultsMatchTheStoredDefaults) {
    Settings defaults;
    DefaultSources sources;
    sources.nowUtc = Date(2024, 3, 31, 12);
    // The defaults can be reached through the settings or straight from DefaultFilterSet, and both
    // ways must give equal sets for the same time.
    ComputeDefaultSettings(sources, defaults);
    FilterSet fromSettings;
    FilterSetFromSettings(defaults.filter, fromSettings);
    EXPECT_EQ(fromSettings, DefaultFilterSet(sources.nowUtc));
    // The current time is noon but the start is midnight: one year back with the time of day
    // cleared.
    EXPECT_EQ(DefaultFilterSet(sources.nowUtc).date.stFrom, Date(2023, 3, 31));
    // A year before a leap day is the last day of that February.
    EXPECT_EQ(DefaultFilterSet(Date(2024, 2, 29)).date.stFrom, Date(2023, 2, 28));
}

TEST(FilterSet, SettingsRoundTrip) {
    FilterSet set = DefaultFilterSet(kMarch31);
    set.name = {0, "*.doc", 1, 1};
    // The numbers within each member differ, so a field that lands in its neighbour's place breaks
    // the comparison.
    set.date = {0, kDateMonths, Date(2020, 1, 2), Date(2021, 3, 4), 7, 8};
    set.size = {0, kSizeBetween, 1, 2, 3, 4};
    set.attrib = {0, 0x21, 1};
    FilterSettings stored;
    FilterSetToSettings(set, stored);
    EXPECT_EQ(stored.name, "*.doc");
    // A mix-up made alike in both directions would survive the round trip, so one stored field is
    // checked directly.
    EXPECT_EQ(stored.sizeAtMost, 4U);
    FilterSet back;
    FilterSetFromSettings(stored, back);
    EXPECT_EQ(back, set);
}

TEST(FilterSet, CopyKeepsTheDestinationsTimeOfDay) {
    FilterSet source = DefaultFilterSet(Date(2024, 5, 6, 7));
    source.name.pszName = "copied";
    FilterSet destination = DefaultFilterSet(Date(2020, 1, 1, 21));
    destination.date.stFrom.hour = 3;
    // The dates come from the source and the hours from the destination: stTo becomes 6 May 2024
    // at 21, not at the source's 7.
    CopyFilterMember(destination, source);
    EXPECT_EQ(destination.name.pszName, "copied");
    EXPECT_EQ(destination.date.stTo.year, 2024);
    EXPECT_EQ(destination.date.stTo.day, 6);
    EXPECT_EQ(destination.date.stTo.hour, 21);
    EXPECT_EQ(destination.date.stFrom.year, 2023);
    EXPECT_EQ(destination.date.stFrom.hour, 3);
}

TEST(FilterSet, AllocateDatesTheDefaultsNowAndFreeReleases) {
    RecordingHost host;
    FilterSet set;
    set.name.pszName = "x";
    ASSERT_TRUE(AllocateFilterMember(host, set));
    EXPECT_EQ(set.name.pszName, "*");
    // AllocateFilterMember reads the clock itself, so only the years are compared.
    SystemTime now = UtcSystemTimeNow();
    EXPECT_EQ(set.date.stTo.year, now.year);
    EXPECT_EQ(set.date.stFrom.year, now.year - 1);
    // Freeing leaves an empty set, not the defaults with their "*" pattern.
    FreeFilterMember(set);
    EXPECT_EQ(set, FilterSet{});
}

} // namespace
} // namespace vaultine
