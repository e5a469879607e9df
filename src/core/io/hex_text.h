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
// True when the length is even and every character is a digit (the empty text is true).
bool IsHexText(std::string_view text);

} // namespace vaultine
