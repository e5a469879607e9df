#pragma once

// Keys and initialisation vectors travel as hexadecimal text, two characters a byte, high nibble
// first.

#include <cstdint>
#include <span>
#include <string_view>

namespace vaultine {

// Fills `bytes` from the first 2 * bytes.size() characters of `text`. '0'-'9', 'a'-'f' and 'A'-'F'
// are digits; any other character counts as the nibble 0, and characters missing at the end count
// as '0', so every text gives a key of the full length.
void KeyTextToBytes(std::string_view text, std::span<std::uint8_t> bytes);

} // namespace vaultine
