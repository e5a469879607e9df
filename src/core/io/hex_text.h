#pragma once
// Hexadecimal text: two digits a byte, high nibble first, upper case when written; either case
// when read. Keys and initial vectors travel through the program in this form.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vaultine {

// Value of one digit; any other character counts as 0.
int HexDigitValue(char c);
// Fills out.size() bytes from the first 2 * out.size() characters; missing characters count as '0'.
void HexToBytes(std::string_view text, std::span<std::uint8_t> out);
std::string BytesToHex(std::span<const std::uint8_t> bytes);
// The same into `out` (2 * bytes.size() characters; a shorter `out` takes the bytes that fit), for
// key text that must not pass through a plain string.
void BytesToHex(std::span<const std::uint8_t> bytes, std::span<char> out);
// True when the length is even and every character is a digit (the empty text is true).
bool IsHexText(std::string_view text);

} // namespace vaultine
