#pragma once
// DES and its triple forms as keyed ciphers, and the predecessor's DES forms, which only decrypt
// and only in ECB.
#include "core/crypto/des.h"
#include "core/crypto/keyed_cipher.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vaultine {

// One DES schedule per 8 bytes of key.
template <class Cipher, std::size_t Keys>
class DesFamilyCipher : public FixedCipherParams<Cipher, 8 * Keys> {
  public:
    explicit DesFamilyCipher(const std::uint8_t* key) {
        for (std::size_t i = 0; i < Keys; ++i)
            des_set_key(key + 8 * i, schedules_[i]);
    }
    std::span<const std::uint8_t> ScheduleBytes() const {
        return {reinterpret_cast<const std::uint8_t*>(schedules_.data()), sizeof schedules_};
    }

  protected:
    std::array<DesSchedule, Keys> schedules_{};
};

class DesCipher final : public DesFamilyCipher<DesCipher, 1> {
  public:
    using DesFamilyCipher::DesFamilyCipher;
    void EncryptEcb(std::uint8_t* b, std::size_t n) const;
    void DecryptEcb(std::uint8_t* b, std::size_t n) const;
    void EncryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const;
    void DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const;
};

// Triple-DES with two keys: encrypt with the first, decrypt with the second, encrypt with the
// first.
class TripleDesEdeCipher final : public DesFamilyCipher<TripleDesEdeCipher, 2> {
  public:
    using DesFamilyCipher::DesFamilyCipher;
    void EncryptEcb(std::uint8_t* b, std::size_t n) const;
    void DecryptEcb(std::uint8_t* b, std::size_t n) const;
    void EncryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const;
    void DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const;
};

// Triple-DES with three keys, encrypting three times.
class TripleDesEeeCipher final : public DesFamilyCipher<TripleDesEeeCipher, 3> {
  public:
    using DesFamilyCipher::DesFamilyCipher;
    void EncryptEcb(std::uint8_t* b, std::size_t n) const;
    void DecryptEcb(std::uint8_t* b, std::size_t n) const;
    void EncryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const;
    void DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const;
};

// The predecessor's forms: decryption in ECB only, whatever a header's mode says. Its single and
// triple forms are DES and Triple-DES EEE; its double form decrypts with the second key, then the
// first.
template <std::size_t Keys>
class LegacyDesCipher final : public DesFamilyCipher<LegacyDesCipher<Keys>, Keys> {
  public:
    static constexpr bool kEnciphers = false;
    static constexpr bool kHasCbc = false;
    using DesFamilyCipher<LegacyDesCipher<Keys>, Keys>::DesFamilyCipher;
    void EncryptEcb(std::uint8_t*, std::size_t) const {}
    void EncryptCbc(std::uint8_t*, std::size_t, std::uint8_t*) const {}
    void DecryptEcb(std::uint8_t* b, std::size_t n) const;
    void DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t*) const { DecryptEcb(b, n); }
};

using LegacyDes1Cipher = LegacyDesCipher<1>;
using LegacyDes2Cipher = LegacyDesCipher<2>;
using LegacyDes3Cipher = LegacyDesCipher<3>;

} // namespace vaultine
