#pragma once
// One keyed cipher in one mode, transforming whole blocks of a buffer in place; the CBC chain
// runs on from call to call, so a whole file is one chain.
#include "core/crypto/blowfish.h"
#include "core/crypto/des.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace vaultine {

enum class CipherKind {
    Des,          // type 1
    TripleDesEde, // type 2, order 0
    TripleDesEee, // type 2, order 1
    LegacyDes1,   // type 4, decryption only, ECB
    LegacyDes2,   // type 5, decryption only, ECB
    LegacyDes3,   // type 6, decryption only, ECB
    Blowfish,
};

class BlockCipher {
  public:
    // Key bytes: 8, 16, 24 (DES kinds by their key count) or 56 (Blowfish).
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
    // Encrypt on several streams at once: Blowfish CBC streams under one key go side by side
    // (bf_cbc_encrypt_side_by_side), two to three times as fast as one after the other; anything
    // else goes one after the other.
    struct Lane {
        BlockCipher* cipher;
        std::uint8_t* buffer;
        std::size_t length;
    };
    static void EncryptSideBySide(std::span<const Lane> lanes);

  private:
    void Init(const std::uint8_t* key, const std::uint8_t* iv);
    void SetMode(bool cbc, const std::uint8_t* iv);
    // Blowfish CBC under the same key schedule as `other` (which is too).
    bool SharesBlowfishCbc(const BlockCipher& other) const;

    using DesSchedules = std::array<DesSchedule, 3>;

    CipherKind kind_;
    bool cbc_;
    // The schedules, read only once made, live on pages kept out of swap and core dumps and are
    // shared by the streams made from one keyed cipher.
    std::shared_ptr<const DesSchedules> des_;
    // 4 KiB: shared rather than copied for each stream (a copy per file cost as much as the cipher
    // work of a small file), and wiped when the last of them ends.
    std::shared_ptr<const BlowfishSchedule> bf_;
    std::uint8_t chain_[8]{};
};

} // namespace vaultine
