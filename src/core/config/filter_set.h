#pragma once
// The record of a filter set: the name, date, size and attribute filters of the Add Items
// dialog. Field names are those of the filter file. The tests over a set live in
// select/filter.h; the program's three sets live in the application state.
#include "core/config/settings.h"

#include <cstdint>
#include <string>

namespace vaultine {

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

} // namespace vaultine
