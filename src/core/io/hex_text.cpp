/*
 * Turns bytes into hexadecimal text and back without writing past the output span. Reading does
 * not fail on bad digits, so a caller that must reject malformed text has to ask IsHexText first.
 */
#include "core/io/hex_text.h"

namespace vaultine {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

void HexToBytes(std::string_view text, std::span<std::uint8_t> out) {
    // Text that ends early is padded with zero digits: "ABC" read into two bytes gives AB and C0.
    auto digit = [&](std::size_t i) { return i < text.size() ? HexDigitValue(text[i]) : 0; };
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(digit(2 * i) << 4 | digit(2 * i + 1));
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    std::string out(bytes.size() * 2, '0');
    BytesToHex(bytes, out);
    return out;
}

void BytesToHex(std::span<const std::uint8_t> bytes, std::span<char> out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // A byte is written only when both its digits fit: room for five characters takes two bytes.
    for (std::size_t i = 0; i < bytes.size() && 2 * i + 1 < out.size(); ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}

bool IsHexText(std::string_view text) {
    if (text.size() % 2)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace vaultine
