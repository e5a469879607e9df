#pragma once
// Key material in memory. The bytes live on pages of their own, locked out of swap and left out
// of core dumps where the system allows, and are overwritten before those pages are released.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vaultine {

// The longest key a cipher takes (Blowfish, 56 bytes).
inline constexpr std::size_t kMaxKeyBytes = 56;

class SecretBytes {
  public:
    SecretBytes() = default;
    // `size` zero bytes.
    explicit SecretBytes(std::size_t size);
    explicit SecretBytes(std::span<const std::uint8_t> bytes);
    ~SecretBytes();
    SecretBytes(const SecretBytes& other);
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;

    // `size` bytes from the first 2 * size hexadecimal digits of `text`, missing digits counting
    // as '0' (so a shorter key is padded with zero bytes, as every key has always been).
    static SecretBytes FromHex(std::string_view text, std::size_t size);

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

  private:
    void Release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0; // whole pages
};

} // namespace vaultine
