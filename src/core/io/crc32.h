#pragma once
// CRC-32 as gzip and zlib compute it (RFC 1952): Crc32(Crc32(0, a), b) == Crc32(0, a + b).
#include <cstddef>
#include <cstdint>

namespace vaultine {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

} // namespace vaultine
