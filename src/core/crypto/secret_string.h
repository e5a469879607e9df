#pragma once
// Key text: a key typed, shown as hexadecimal digits or read from a key file. Its characters live
// in SecretBytes (pages kept out of swap and core dumps, overwritten when released), so the text
// wipes itself when it ends, is cleared or assigned, and when it grows into a larger buffer.
#include "core/crypto/secret_bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace vaultine {

class SecretString {
  public:
    SecretString() = default;
    explicit SecretString(std::string_view text);
    // The bytes as upper-case hexadecimal digits, two a byte.
    static SecretString Hex(std::span<const std::uint8_t> bytes);
    SecretString(const SecretString&) = default;
    SecretString& operator=(const SecretString&) = default;
    // A moved-from text is empty.
    SecretString(SecretString&& other) noexcept
        : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
    SecretString& operator=(SecretString&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::string_view view() const { return {data(), size_}; }
    const char* data() const { return reinterpret_cast<const char*>(bytes_.data()); }
    char* data() { return reinterpret_cast<char*>(bytes_.data()); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char& operator[](std::size_t i) { return data()[i]; }
    char operator[](std::size_t i) const { return data()[i]; }
    char back() const { return data()[size_ - 1]; }

    void push_back(char c);
    void append(std::string_view text);
    void pop_back() { data()[--size_] = 0; }
    // Cut to `size` characters or fill up to it with `fill`.
    void resize(std::size_t size, char fill);
    void clear();

    bool operator==(const SecretString& other) const { return view() == other.view(); }

  private:
    void Reserve(std::size_t size);

    SecretBytes bytes_;
    std::size_t size_ = 0;
};

} // namespace vaultine
