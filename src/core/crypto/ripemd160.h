#pragma once

// RIPEMD-160 (ISO/IEC 10118-3).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vaultine {

inline constexpr std::size_t kRipemd160Size = 20;

using Ripemd160Digest = std::array<std::uint8_t, kRipemd160Size>;

Ripemd160Digest ripemd160(const void* bytes, std::size_t count);

// Digest of a file's whole content, read in pieces of 1024 bytes. When the file cannot be opened
// (a folder included) it is empty and the last-error number is 2014, with no message; a read
// error ends the input early, and the digest covers what was read before it. The last-error
// number is 0 after a digest.
std::optional<Ripemd160Digest> ripemd160_file(const std::string& path);

} // namespace vaultine
