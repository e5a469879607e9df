#pragma once

// DES of FIPS 46 on 8-byte blocks. A block is one 64-bit value whose most significant byte is
// byte 0, the byte order of the published test vectors. Every operation accepts the same buffer
// as input and output.

#include <cstddef>
#include <cstdint>

namespace vaultine {

inline constexpr std::size_t kDesBlockSize = 8;
inline constexpr std::size_t kDesKeySize = 8;

// The 16 round subkeys of 48 bits. Each subkey is kept as two words that hold its eight six-bit
// groups already aligned for the table-driven round, so a round needs no bit shuffling of the key.
struct DesSchedule {
    std::uint32_t subkeys[32];
};

// Builds the schedule of an 8-byte key. Parity bits are ignored; weak keys are accepted.
void des_set_key(const std::uint8_t* key, DesSchedule& schedule);

void des_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& schedule);
void des_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& schedule);

// Buffer forms: transform length / 8 whole blocks (a trailing part shorter than a block is left
// alone). `in` and `out` are either the same buffer or do not overlap.
void des_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     const DesSchedule& schedule);
void des_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     const DesSchedule& schedule);

// CBC: y = E(x XOR c) and x = D(y) XOR c, where c is the previous ciphertext block. `chain` holds
// c (8 bytes, the IV at the start) and is left holding the last ciphertext block, so a chain
// continues across calls; one call with length 8 is the single-block CBC step.
void des_cbc_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     const DesSchedule& schedule, std::uint8_t* chain);
void des_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     const DesSchedule& schedule, std::uint8_t* chain);

// Sets up the raw 8-byte key and DES-ECB-encrypts the buffer in place. A final part shorter than
// a block is encrypted in a zero-filled scratch block and only its own bytes are copied back.
void des_ecb_buffer(std::uint8_t* buffer, const std::uint8_t* key, std::size_t length);

} // namespace vaultine
