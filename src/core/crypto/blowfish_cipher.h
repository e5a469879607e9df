#pragma once
// Blowfish with the formats' 56-byte key as a keyed cipher; its CBC streams under one key go
// side by side, two to three times as fast as one after the other.
#include "core/crypto/blowfish.h"
#include "core/crypto/keyed_cipher.h"

namespace vaultine {

class BlowfishCipher final : public FixedCipherParams<BlowfishCipher, 56> {
  public:
    explicit BlowfishCipher(const std::uint8_t* key) { bf_set_key(key, kKeyBytes, schedule_); }

    void EncryptEcb(std::uint8_t* b, std::size_t n) const;
    void DecryptEcb(std::uint8_t* b, std::size_t n) const;
    void EncryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const;
    void DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const;
    void EncryptCbcSideBySide(std::span<const CbcLane> lanes) const;
    std::span<const std::uint8_t> ScheduleBytes() const {
        return {reinterpret_cast<const std::uint8_t*>(&schedule_), sizeof schedule_};
    }

  private:
    BlowfishSchedule schedule_{};
};

} // namespace vaultine
