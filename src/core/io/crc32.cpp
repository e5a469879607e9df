#include "core/io/crc32.h"

#include <algorithm>
#include <zlib.h>
#ifndef VAULTINE_COMPACT
#include <isa-l/crc.h>
#endif

namespace vaultine {

// ISA-L's carry-less multiplication runs about ten times as fast as zlib's tables; the
// self-extracting stubs keep zlib's, which they link anyway.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
#ifndef VAULTINE_COMPACT
    return size ? crc32_gzip_refl(crc, data, size) : crc;
#else
    while (size) {
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = static_cast<std::uint32_t>(crc32(crc, data, piece));
        data += piece;
        size -= piece;
    }
    return crc;
#endif
}

} // namespace vaultine
