#pragma once

// Blowfish as published by its designer: 64-bit blocks, 16 rounds, P-array and S-boxes started
// from the hexadecimal digits of pi. The left half of a block is bytes 0-3, the right half bytes
// 4-7, each big-endian. Every operation accepts the same buffer as input and output.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vaultine {

inline constexpr std::size_t kBfBlockSize = 8;
inline constexpr std::size_t kBfMaxKeySize = 72;

struct BlowfishSchedule {
    std::uint32_t p[18];
    std::uint32_t s[4][256];
};

// Builds the schedule from `count` key bytes (1 to 72; only the first 72 of a longer key are
// used).
void bf_set_key(const std::uint8_t* key, std::size_t count, BlowfishSchedule& schedule);

void bf_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const BlowfishSchedule& schedule);
void bf_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const BlowfishSchedule& schedule);

// Buffer forms: transform length / 8 whole blocks (a trailing part shorter than a block is left
// alone). `in` and `out` are either the same buffer or do not overlap.
void bf_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule);
void bf_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule);

// CBC: y = E(x XOR c) and x = D(y) XOR c. `chain` holds c (8 bytes, the IV at the start) and is
// left holding the last ciphertext block, so a chain continues across calls.
void bf_cbc_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule, std::uint8_t* chain);
void bf_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule, std::uint8_t* chain);

// CBC encryptions under one schedule, each in place with its own chain, kBfCbcLanes at a time side
// by side: one chain waits on each block it enciphers, others fill those waits (two chains go
// twice as fast as one, four almost three times). The same bytes and chains as a call of
// bf_cbc_encrypt for each lane; a part block at a lane's end is left alone.
inline constexpr std::size_t kBfCbcLanes = 4;
struct BfCbcLane {
    std::uint8_t* data;
    std::size_t length;
    std::uint8_t* chain;
};
void bf_cbc_encrypt_side_by_side(std::span<const BfCbcLane> lanes,
                                 const BlowfishSchedule& schedule);

} // namespace vaultine
