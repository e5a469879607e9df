#pragma once
// Which libdeflate level each piece of an entry is compressed at, from a quick look at its bytes,
// and the compressors of those levels. The look depends on the bytes alone, so a container comes
// out the same whatever the number of threads.
#include <cstdint>
#include <span>

struct libdeflate_compressor;

namespace vaultine {

// The pool thread's compressor of `level` (0 to 12), made on its first use (making one costs more
// than compressing a small file); null when memory ran out.
libdeflate_compressor* ThreadCompressor(int level);

// The share (0 to 1) of a sample's positions whose next 8 bytes came before, at the last position
// with the same first 4 bytes as far as a small hash table tells: about the share a fast LZ77
// parse covers with matches. Looks at no more than the first 65535 bytes.
double RepeatedShare(std::span<const std::uint8_t> sample);

// The level of an entry compressed whole (at most kWholeEntryMax bytes).
int WholeLevel(std::span<const std::uint8_t> data);

// The level of one chunk of a large entry that had `entrySize` bytes when it was opened.
int ChunkLevel(std::span<const std::uint8_t> chunk, std::uint64_t entrySize);

} // namespace vaultine
