#pragma once

// Triple-DES from DES schedules: EDE with two keys, EEE with three, and the two-key decryption of
// the older file formats. In CBC mode the XOR with the chaining value wraps the whole composition,
// once before the three encryptions and once after the three decryptions.

#include "core/crypto/des.h"

#include <cstddef>
#include <cstdint>

namespace vaultine {

// E_K1(D_K2(E_K1(x))) and its inverse D_K1(E_K2(D_K1(x))).
void des3_ede_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                            const DesSchedule& k2);
void des3_ede_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                            const DesSchedule& k2);

// E_K3(E_K2(E_K1(x))) and its inverse D_K1(D_K2(D_K3(x))).
void des3_eee_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                            const DesSchedule& k2, const DesSchedule& k3);
void des3_eee_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                            const DesSchedule& k2, const DesSchedule& k3);

// D_K1(D_K2(x)), the inverse of E_K2(E_K1(x)); only for reading old files, so no CBC form.
void des2_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                        const DesSchedule& k2);

// Buffer forms, with the same rules as the DES ones in des.h: length / 8 whole blocks, `in` and
// `out` the same or disjoint, `chain` updated to the last ciphertext block.
void des3_ede_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2);
void des3_ede_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2);
void des3_ede_cbc_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, std::uint8_t* chain);
void des3_ede_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, std::uint8_t* chain);

void des3_eee_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, const DesSchedule& k3);
void des3_eee_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, const DesSchedule& k3);
void des3_eee_cbc_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, const DesSchedule& k3,
                          std::uint8_t* chain);
void des3_eee_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, const DesSchedule& k3,
                          std::uint8_t* chain);

void des2_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                      const DesSchedule& k1, const DesSchedule& k2);

} // namespace vaultine
