/*
 * Grows and cuts a text held in SecretBytes, whose size is the capacity while size_ counts the
 * characters in use. Whatever lengthens the text calls Reserve first, and resize overwrites what
 * it cuts off.
 */
#include "core/crypto/secret_string.h"

#include "core/io/hex_text.h"

#include <algorithm>
#include <cstring>
#include <string.h>
#include <utility>

namespace vaultine {

SecretString::SecretString(std::string_view text) {
    append(text);
}

SecretString SecretString::Hex(std::span<const std::uint8_t> bytes) {
    SecretString hex;
    hex.resize(2 * bytes.size(), '0');
    BytesToHex(bytes, std::span<char>(hex.data(), hex.size()));
    return hex;
}

void SecretString::Reserve(std::size_t size) {
    // The first character gets 128 bytes and the 129th 256, while a jump to 600 gets 600 at once.
    if (size <= bytes_.size())
        return;
    // One page holds any key; a longer text doubles, the old pages wiped as they go.
    SecretBytes larger(std::max({size, 2 * bytes_.size(), std::size_t{128}}));
    if (size_)
        std::memcpy(larger.data(), bytes_.data(), size_);
    // The move overwrites and releases the old pages, so the copy has to come first.
    bytes_ = std::move(larger);
}

void SecretString::push_back(char c) {
    Reserve(size_ + 1);
    data()[size_++] = c;
}

// `text` must not view this string itself, since Reserve may release the pages it points to.
void SecretString::append(std::string_view text) {
    if (text.empty())
        return;
    Reserve(size_ + text.size());
    std::memcpy(data() + size_, text.data(), text.size());
    size_ += text.size();
}

void SecretString::resize(std::size_t size, char fill) {
    if (size > size_) {
        Reserve(size);
        std::memset(data() + size_, fill, size - size_);
    } else if (size < size_) {
        explicit_bzero(data() + size, size_ - size);
    }
    size_ = size;
}

void SecretString::clear() {
    resize(0, 0);
}

} // namespace vaultine
