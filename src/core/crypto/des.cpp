/*
 * Enciphers and deciphers with single DES. The S-boxes and the permutation P are merged at compile
 * time into eight 64-entry tables, so one lookup does both steps. des_set_key turns 8 key bytes
 * into 32 subkey words, which has to happen before a schedule reaches any block, ECB or CBC
 * function. Those functions wrap the subkeys in SingleDes and leave the block handling to the
 * templates in des_core.h, while des_ecb_buffer starts from the raw key and builds its own
 * schedule.
 */
#include "core/crypto/des.h"

#include "core/crypto/des_core.h"

#include <array>
#include <cstring>

namespace vaultine {
namespace {

// Tables of FIPS 46, with its 1-based bit numbers (bit 1 is the most significant).
constexpr std::uint8_t kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

// Entry i names the S-output bit that becomes bit i + 1 of the result: the first entry moves bit
// 16 to bit 1.
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// The first 28 entries fill C, the rest D. Bits 8, 16 and so on to 64 do not appear, so the lowest
// bit of each key byte has no effect on the schedule.
constexpr std::uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Numbers 1 to 28 pick from C and 29 to 56 from D; the first 24 entries all lie in C, the last 24
// all in D.
constexpr std::uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, a full turn of each half, so C and D end the last round as they began
// the first.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr bool SBoxRowsArePermutations() {
    for (const auto& box : kSBoxes) {
        for (const auto& row : box) {
            unsigned seen = 0;
            for (std::uint8_t v : row) {
                seen |= 1u << v;
            }
            // Sixteen entries can set all 16 low bits only when each value 0 to 15 occurs once; a
            // repeated value leaves another one's bit clear. The order within a row is not
            // checked.
            if (seen != 0xFFFFu) {
                return false;
            }
        }
    }
    return true;
}
static_assert(SBoxRowsArePermutations());

constexpr detail::DesSpTables MakeSpTables() {
    detail::DesSpTables tables{};
    for (int box = 0; box < 8; ++box) {
        for (unsigned v = 0; v < 64; ++v) {
            // Outer bits choose the row, inner four the column.
            const unsigned row = ((v >> 4) & 2) | (v & 1);
            const unsigned column = (v >> 1) & 0xF;
            // For box 0 and v = 33 (100001 in binary), row is 3 and column 0, giving 15. That
            // makes s 0xF0000000, P spreads it to 0x00808202, and the rotation below stores
            // 0x01010404.
            const std::uint32_t nibble = kSBoxes[box][row][column];
            // S-box `box` fills bits 4*box+1 .. 4*box+4 of the 32-bit S output.
            const std::uint32_t s = nibble << (28 - 4 * box);
            std::uint32_t p = 0;
            for (int bit = 0; bit < 32; ++bit) {
                if ((s >> (32 - kP[bit])) & 1) {
                    p |= 1u << (31 - bit);
                }
            }
            // In a half rotated left by one, the six bits S-box 8 takes (28 to 32, then 1) lie
            // together at the low end. Entries rotated the same way can be XORed straight into
            // such a half.
            tables.sp[box][v] = (p << 1) | (p >> 31);
        }
    }
    return tables;
}

} // namespace

namespace detail {
// Computed by the compiler, so the tables are ready before any run-time initialisation and need no
// setup call.
constexpr DesSpTables kDesSp = MakeSpTables();
} // namespace detail

void des_set_key(const std::uint8_t* key, DesSchedule& schedule) {
    // Bit 57, the first that kPc1 asks for, is the top bit of key[7].
    auto keyBit = [key](int n) { return (key[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1; };

    // C and D as 28-bit values, bit 1 of each the most significant.
    std::uint32_t c = 0;
    std::uint32_t d = 0;
    for (int i = 0; i < 28; ++i) {
        c = (c << 1) | keyBit(kPc1[i]);
        d = (d << 1) | keyBit(kPc1[28 + i]);
    }

    // C and D carry over from round to round, so each round's subkey depends on all the shifts so
    // far and the rounds must be made in order.
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            // The bit leaving position 27 comes back at position 0; the mask drops its copy at bit
            // 28, keeping the value to 28 bits.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFFu;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFFu;
        }
        auto cdBit = [c, d](int n) -> std::uint32_t {
            return n <= 28 ? (c >> (28 - n)) & 1 : (d >> (56 - n)) & 1;
        };
        std::uint32_t groups[8] = {};
        for (int i = 0; i < 48; ++i) {
            // Six bits go to each group, the first ending up highest, which is the order of the
            // index v in MakeSpTables.
            groups[i / 6] = (groups[i / 6] << 1) | cdBit(kPc2[i]);
        }
        // First word meets the half rotated right by 4 (groups 1, 3, 5, 7 at bits 24, 16, 8, 0),
        // the second the half itself (groups 2, 4, 6, 8).
        schedule.subkeys[2 * round] =
            (groups[0] << 24) | (groups[2] << 16) | (groups[4] << 8) | groups[6];
        schedule.subkeys[2 * round + 1] =
            (groups[1] << 24) | (groups[3] << 16) | (groups[5] << 8) | groups[7];
    }
}

namespace {

// Both directions use the same subkeys and differ only in the flag given to DesRounds, so one
// schedule serves for both. It holds a bare pointer into the caller's schedule, which must outlive
// it.
template <bool Decrypt> struct SingleDes {
    const std::uint32_t* subkeys;
    template <int N> void operator()(std::uint32_t* l, std::uint32_t* r) const {
        detail::DesRounds<N>(l, r, subkeys, Decrypt);
    }
};

} // namespace

void des_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& schedule) {
    detail::DesCryptBlocks<1>(in, out, SingleDes<false>{schedule.subkeys});
}

void des_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& schedule) {
    detail::DesCryptBlocks<1>(in, out, SingleDes<true>{schedule.subkeys});
}

void des_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     const DesSchedule& schedule) {
    detail::DesEcb(in, out, length, SingleDes<false>{schedule.subkeys});
}

void des_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     const DesSchedule& schedule) {
    detail::DesEcb(in, out, length, SingleDes<true>{schedule.subkeys});
}

// Each block needs the ciphertext of the one before it, so the blocks of one chain can only be
// enciphered in turn.
void des_cbc_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     const DesSchedule& schedule, std::uint8_t* chain) {
    detail::DesCbcEncrypt(in, out, length, SingleDes<false>{schedule.subkeys}, chain);
}

void des_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     const DesSchedule& schedule, std::uint8_t* chain) {
    detail::DesCbcDecrypt(in, out, length, SingleDes<true>{schedule.subkeys}, chain);
}

void des_ecb_buffer(std::uint8_t* buffer, const std::uint8_t* key, std::size_t length) {
    DesSchedule schedule;
    des_set_key(key, schedule);
    // A length of 13 gives whole = 8: one block is enciphered in place and 5 bytes are left for
    // the scratch block.
    const std::size_t whole = length - length % kDesBlockSize;
    des_ecb_encrypt(buffer, buffer, whole, schedule);
    if (whole != length) {
        // The block function reads and writes 8 full bytes, so running it on the tail in place
        // would pass the buffer's end.
        std::uint8_t scratch[kDesBlockSize] = {};
        std::memcpy(scratch, buffer + whole, length - whole);
        des_encrypt_block(scratch, scratch, schedule);
        std::memcpy(buffer + whole, scratch, length - whole);
    }
}

} // namespace vaultine
