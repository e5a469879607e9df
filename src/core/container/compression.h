#pragma once
// Compression type 1: a whole file as one gzip stream, file to file, in 16 KiB steps that can be
// aborted, keeping the job's running counter and (when compressing) the check value.
#include "core/host/job_context.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vaultine {

class Host;

inline constexpr std::size_t kCompressionStep = 16384;

// Compresses `source` into the gzip file `target` (zlib's defaults: level 6, default strategy).
bool zip(Host& host, std::string_view source, std::string_view target, StageCounters& counters);

// Decompresses the gzip file `source` into `target`.
bool unzip(Host& host, std::string_view source, std::string_view target, StageCounters& counters);

// The compressed size as a share of the original in tenths of a percent, rounded to nearest;
// 0 for an empty original. Never overflows.
std::uint32_t GetCompressionRatio(std::uint32_t compressed, std::uint32_t original);

} // namespace vaultine
