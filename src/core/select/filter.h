#pragma once
// The filters of the Add Items dialog and the folder scan: which files a selection takes in, by
// name pattern, modification date, size and attributes. Field names are those of the filter
// file. A sample set describes one file (`GetFilterFromFile`) and is tested against a filter set
// (`MatchFilter`).
#include "core/config/filter_set.h"
#include "core/config/settings.h"
#include "core/io/file_times.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

class Host;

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
