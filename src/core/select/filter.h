#pragma once
// The filters of the Add Items dialog and the folder scan: which files a selection takes in, by
// name pattern, modification date, size and attributes. Field names are those of the filter
// file. A sample set describes one file (`GetFilterFromFile`) and is tested against a filter set
// (`MatchFilter`).
#include "core/config/settings.h"
#include "core/io/file_times.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

class Host;

struct FilterName {
    std::uint32_t fAll = 1;       // 1: no name test
    std::string pszName = "*";    // the pattern (pattern.h)
    std::uint32_t fCase = 0;      // 1: case-sensitive
    std::uint32_t fSubFolder = 0; // 1: match the full path, and test folders too
    bool operator==(const FilterName&) const = default;
};

enum FilterDateType : std::uint32_t { kDateBetween = 1, kDateMonths = 2, kDateDays = 4 };
enum FilterSizeType : std::uint32_t { kSizeBetween = 1, kSizeAtLeast = 2, kSizeAtMost = 4 };

struct FilterDate {
    std::uint32_t fAll = 1;
    std::uint32_t nType = kDateDays;
    SystemTime stFrom; // UTC
    SystemTime stTo;   // UTC
    std::uint32_t nMonth = 3;
    std::uint32_t nDay = 30;
    bool operator==(const FilterDate&) const = default;
};

struct FilterSize { // bounds in KiB
    std::uint32_t fAll = 1;
    std::uint32_t nType = kSizeAtMost;
    std::uint32_t dwMin = 0;
    std::uint32_t dwMax = 10000;
    std::uint32_t dwAtLeast = 1;
    std::uint32_t dwAtMost = 10000;
    bool operator==(const FilterSize&) const = default;
};

struct FilterAttrib {
    std::uint32_t fAll = 1;
    std::uint32_t dwAttrib = 167; // read-only, hidden, system, archive, normal
    std::uint32_t fExact = 0;     // 1: equal to the mask; 0: share a bit with it
    bool operator==(const FilterAttrib&) const = default;
};

struct FilterSet {
    FilterName name;
    FilterDate date;
    FilterSize size;
    FilterAttrib attrib;
    bool operator==(const FilterSet&) const = default;
};

// Windows SYSTEMTIME <-> file time (UTC). Nothing for a field out of range.
std::optional<FileTime> SystemTimeToFileTime(const SystemTime& st);
SystemTime FileTimeToSystemTime(FileTime ft);
SystemTime UtcSystemTimeNow();

// The defaults with the date range ending at `nowUtc` and starting on the same day one year
// earlier (28 February for 29 February) at midnight.
FilterSet DefaultFilterSet(const SystemTime& nowUtc);

// Gives the set its default values, dated now. Reports 2008 when memory runs out.
bool AllocateFilterMember(Host& host, FilterSet& set);
// Releases what the set holds; it is left with the default values of no particular date.
void FreeFilterMember(FilterSet& set);
// Copies every field; of stFrom and stTo only the date, the destination keeps its time of day.
void CopyFilterMember(FilterSet& destination, const FilterSet& source);

// The sample set of the file at `path` (symbolic links not followed): its full path, last-write
// time (stFrom = stTo), size in KiB (all four bounds) and attributes. Reports 2026 when the file
// cannot be found.
bool GetFilterFromFile(Host& host, std::string_view path, FilterSet& sample);

// True when the file described by `sample` passes every test of `filter`. The month and day
// windows count back from `nowUtc` (a year of 360 days, a month of 30).
bool MatchFilter(const FilterSet& filter, const FilterSet& sample, const SystemTime& nowUtc);
bool MatchFilter(const FilterSet& filter, const FilterSet& sample);

// The stored default filter of the settings and back; storing the sections in the registry is
// the registry store's.
void FilterSetFromSettings(const FilterSettings& stored, FilterSet& set);
void FilterSetToSettings(const FilterSet& set, FilterSettings& stored);

} // namespace vaultine
