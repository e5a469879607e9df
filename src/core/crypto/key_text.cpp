/*
 * Turns hexadecimal key text into bytes without ever failing: each output byte joins two nibbles.
 */
#include "core/crypto/key_text.h"

namespace vaultine {
namespace {

std::uint8_t Nibble(std::string_view text, std::size_t index) {
    if (index >= text.size()) {
        return 0;
    }
    const char c = text[index];
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return 0;
}

} // namespace

void KeyTextToBytes(std::string_view text, std::span<std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // For the text "A" and one byte, index 0 gives 10 and index 1 lies past the end, so the
        // byte is 0xA0.
        bytes[i] = static_cast<std::uint8_t>((Nibble(text, 2 * i) << 4) | Nibble(text, 2 * i + 1));
    }
}

} // namespace vaultine
