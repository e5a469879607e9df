#pragma once
// Filter files (".flt"): the line "CRC=<crc>\n" (lower-case hexadecimal without leading zeros),
// then the body, guarded by that CRC-32 (zlib's, started from 0):
//   [Name] fAll pszName fCase fSubFolder [Date] fAll nType stFrom stTo nMonth nDay
//   [Size] fAll nType dwMin dwMax dwAtLeast dwAtMost [Attrib] fAll dwAttrib fExact
// one "key=value" a line, "\n" line ends, dates as yyyymmdd. The body is at most 2048 bytes.
#include "core/io/failure.h"
#include "core/select/filter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vaultine {

class Host;

inline constexpr std::size_t kFilterBodyLimit = 2048;

std::string FormatFilterBody(const FilterSet& set);
// The whole file: the CRC line and the body.
std::string FormatFilterFile(const FilterSet& set);

struct FilterFileParse {
    enum Result { Ok, CrcMismatch, Invalid } result = Invalid;
    std::uint32_t computedCrc = 0;
    std::uint32_t storedCrc = 0;
};

// Reads the bytes of a filter file into `set`, which is changed only when the result is Ok (its
// time of day of stFrom and stTo is kept: the file stores dates only).
FilterFileParse ParseFilterFile(std::string_view bytes, FilterSet& set);

// Writes the set as a filter file, replacing an old one only once complete. Reports 2000 or 2001.
bool SaveFilterToFile(Host& host, std::string_view path, const FilterSet& set);

// Reads a filter file into `set` (the working set). Fails with 2014, 2007, 2559 when the body
// does not match its CRC, or 6653 when the file is not laid out as a filter file; the set is
// then left as it was.
Status ReadFilterFile(std::string_view path, FilterSet& set);
// The same, reported.
bool LoadFilterFromFile(Host& host, std::string_view path, FilterSet& set);

} // namespace vaultine
