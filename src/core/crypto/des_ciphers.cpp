/*
 * Connects the cipher classes to the DES and Triple-DES buffer functions, passing the same pointer
 * as input and output so that data is transformed in place. The schedules are filled once by the
 * constructor and only read here, so the sole state that changes between calls is the caller's
 * chain. Bytes after the last whole block stay as they were.
 */
#include "core/crypto/des_ciphers.h"

#include "core/crypto/des3.h"

namespace vaultine {

void DesCipher::EncryptEcb(std::uint8_t* b, std::size_t n) const {
    des_ecb_encrypt(b, b, n, schedules_[0]);
}
void DesCipher::DecryptEcb(std::uint8_t* b, std::size_t n) const {
    des_ecb_decrypt(b, b, n, schedules_[0]);
}
void DesCipher::EncryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const {
    des_cbc_encrypt(b, b, n, schedules_[0], chain);
}
void DesCipher::DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const {
    des_cbc_decrypt(b, b, n, schedules_[0], chain);
}

// Schedule 0 comes from key bytes 0-7 and serves the outer passes; schedule 1, from bytes 8-15,
// serves the middle one.
void TripleDesEdeCipher::EncryptEcb(std::uint8_t* b, std::size_t n) const {
    des3_ede_ecb_encrypt(b, b, n, schedules_[0], schedules_[1]);
}
void TripleDesEdeCipher::DecryptEcb(std::uint8_t* b, std::size_t n) const {
    des3_ede_ecb_decrypt(b, b, n, schedules_[0], schedules_[1]);
}
void TripleDesEdeCipher::EncryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const {
    des3_ede_cbc_encrypt(b, b, n, schedules_[0], schedules_[1], chain);
}
void TripleDesEdeCipher::DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const {
    des3_ede_cbc_decrypt(b, b, n, schedules_[0], schedules_[1], chain);
}

void TripleDesEeeCipher::EncryptEcb(std::uint8_t* b, std::size_t n) const {
    des3_eee_ecb_encrypt(b, b, n, schedules_[0], schedules_[1], schedules_[2]);
}
// Schedules go in key order here too; the reversal happens inside the EEE decryption.
void TripleDesEeeCipher::DecryptEcb(std::uint8_t* b, std::size_t n) const {
    des3_eee_ecb_decrypt(b, b, n, schedules_[0], schedules_[1], schedules_[2]);
}
void TripleDesEeeCipher::EncryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const {
    des3_eee_cbc_encrypt(b, b, n, schedules_[0], schedules_[1], schedules_[2], chain);
}
void TripleDesEeeCipher::DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const {
    des3_eee_cbc_decrypt(b, b, n, schedules_[0], schedules_[1], schedules_[2], chain);
}

// The template declares DecryptEcb without a general body, so each key count needs its own
// specialisation. The legacy DecryptCbc also ends up here, ignoring its chain.
template <> void LegacyDesCipher<1>::DecryptEcb(std::uint8_t* b, std::size_t n) const {
    des_ecb_decrypt(b, b, n, schedules_[0]);
}
template <> void LegacyDesCipher<2>::DecryptEcb(std::uint8_t* b, std::size_t n) const {
    des2_ecb_decrypt(b, b, n, schedules_[0], schedules_[1]);
}
template <> void LegacyDesCipher<3>::DecryptEcb(std::uint8_t* b, std::size_t n) const {
    des3_eee_ecb_decrypt(b, b, n, schedules_[0], schedules_[1], schedules_[2]);
}

} // namespace vaultine
