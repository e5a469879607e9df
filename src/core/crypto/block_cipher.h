#pragma once
// One keyed cipher in one mode, transforming whole blocks of a buffer in place; the CBC chain
// runs on from call to call, so a whole file is one chain.

#include "core/crypto/cipher_kinds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace vaultine {

class BlockCipher {
  public:
    // Key bytes: KeyBytesOf(kind) (8, 16, 24 for the DES kinds by their key count, 56 Blowfish).
    BlockCipher(CipherKind kind, bool cbc, const std::uint8_t* key,
                const std::uint8_t* iv /* 8 bytes; ignored in ECB */);
    // The same with the key's bytes from the front of `key`, zeros where it is shorter.
    BlockCipher(CipherKind kind, bool cbc, std::span<const std::uint8_t> key,
                const std::uint8_t* iv);
    // Another stream under the key schedule of `keyed` (not made again: Blowfish's schedule costs
    // as much as enciphering 4 KiB), in its own mode with its own IV.
    BlockCipher(const BlockCipher& keyed, bool cbc, const std::uint8_t* iv);
    ~BlockCipher();
    BlockCipher(const BlockCipher&) = delete;
    BlockCipher& operator=(const BlockCipher&) = delete;

    // Transform length / 8 whole blocks in place.
    void Encrypt(std::uint8_t* buffer, std::size_t length);
    void Decrypt(std::uint8_t* buffer, std::size_t length);
    // Encrypt on several streams at once: CBC streams of one cipher under one key go side by side
    // where the cipher can (Blowfish's, two to three times as fast as one after the other);
    // anything else goes one after the other.
    struct Lane {
        BlockCipher* cipher;
        std::uint8_t* buffer;
        std::size_t length;
    };
    static void EncryptSideBySide(std::span<const Lane> lanes);
    // The most streams a cipher runs at once (Blowfish's four); callers keep this many going.
    static constexpr std::size_t kSideBySide = 4;

  private:
    void SetMode(bool cbc, const std::uint8_t* iv);
    // A CBC stream whose cipher and key are those of `other`'s, also a CBC stream.
    bool SharesCbcKey(const BlockCipher& other) const;

    // The keyed cipher, its schedule read only once made, shared by the streams made from one
    // keyed cipher (a copy per file cost as much as the cipher work of a small file).
    std::shared_ptr<const AnyKeyedCipher> keyed_;
    bool cbc_;
    std::uint8_t chain_[8]{};
};

} // namespace vaultine
