#pragma once
// Compression type 1: a whole file as one gzip stream, file to file, in 16 KiB steps that can be
// aborted, keeping the job's running counter and (when compressing) the check value.
#include "core/host/job_context.h"
#include "core/io/failure.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vaultine {

inline constexpr std::size_t kCompressionStep = 16384;

// Compresses `source` into the gzip file `target` (zlib's defaults: level 6, default strategy).
// A failure comes back for the caller to report, as "zip()"; a stop as AbortFailure.
Status zip(std::string_view source, std::string_view target, StageCounters& counters);

// Decompresses the gzip file `source` into `target`; failures as "unzip()".
Status unzip(std::string_view source, std::string_view target, StageCounters& counters);

// The compressed size as a share of the original in tenths of a percent, rounded to nearest;
// 0 for an empty original. Never overflows.
std::uint32_t GetCompressionRatio(std::uint32_t compressed, std::uint32_t original);

} // namespace vaultine
