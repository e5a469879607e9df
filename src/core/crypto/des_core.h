#pragma once

// Inner parts of DES shared by single and Triple-DES: the table-driven rounds, the initial and
// final permutations, and the ECB and CBC loops over whole buffers.
//
// Inside, a block is two 32-bit halves, each rotated left by one bit after the initial
// permutation. With that rotation every six-bit input group of an S-box sits at bits 0, 8, 16 or
// 24 of either the half or the half rotated right by 4, so a round is two XORs with the subkey
// words and eight masked lookups in tables that merge each S-box with the P permutation.

#include "core/io/byte_order.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vaultine::detail {

struct alignas(64) DesSpTables {
    std::uint32_t sp[8][64];
};

// S-box i merged with P, output rotated left by one bit like the halves.
extern const DesSpTables kDesSp;

inline void DesSwapMove(std::uint32_t& a, std::uint32_t& b, int shift, std::uint32_t mask) {
    const std::uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// Initial permutation of the block (l = bytes 0-3, r = bytes 4-7, big-endian), leaving both halves
// rotated left by one bit.
inline void DesInitialPermutation(std::uint32_t& l, std::uint32_t& r) {
    DesSwapMove(l, r, 4, 0x0F0F0F0Fu);
    DesSwapMove(l, r, 16, 0x0000FFFFu);
    DesSwapMove(r, l, 2, 0x33333333u);
    DesSwapMove(r, l, 8, 0x00FF00FFu);
    r = std::rotl(r, 1);
    const std::uint32_t t = (l ^ r) & 0xAAAAAAAAu;
    l ^= t;
    r ^= t;
    l = std::rotl(l, 1);
}

// Inverse of DesInitialPermutation.
inline void DesFinalPermutation(std::uint32_t& l, std::uint32_t& r) {
    l = std::rotr(l, 1);
    const std::uint32_t t = (l ^ r) & 0xAAAAAAAAu;
    l ^= t;
    r ^= t;
    r = std::rotr(r, 1);
    DesSwapMove(r, l, 8, 0x00FF00FFu);
    DesSwapMove(r, l, 2, 0x33333333u);
    DesSwapMove(l, r, 16, 0x0000FFFFu);
    DesSwapMove(l, r, 4, 0x0F0F0F0Fu);
}

// Hides two values from the optimiser, so it cannot re-associate the XORs that combine them.
inline void DesKeepApart(std::uint32_t& x, std::uint32_t& y) {
#if defined(__GNUC__)
    asm("" : "+r"(x), "+r"(y));
#endif
}

// The eight lookups are combined as a balanced tree. Left alone, the compiler re-associates the
// XORs into one chain per half-round, which made the interleaved ECB and CBC-decryption loops
// about a fifth slower.
inline std::uint32_t DesF(std::uint32_t r, const std::uint32_t* k) {
    const auto& sp = kDesSp.sp;
    const std::uint32_t a = std::rotr(r, 4) ^ k[0];
    const std::uint32_t b = r ^ k[1];
    std::uint32_t f0 = sp[6][a & 0x3F] ^ sp[4][(a >> 8) & 0x3F];
    std::uint32_t f1 = sp[2][(a >> 16) & 0x3F] ^ sp[0][(a >> 24) & 0x3F];
    std::uint32_t f2 = sp[7][b & 0x3F] ^ sp[5][(b >> 8) & 0x3F];
    std::uint32_t f3 = sp[3][(b >> 16) & 0x3F] ^ sp[1][(b >> 24) & 0x3F];
    DesKeepApart(f0, f1);
    DesKeepApart(f2, f3);
    return (f0 ^ f1) ^ (f2 ^ f3);
}

// The 16 rounds on N independent blocks at once, interleaved so their lookups overlap. Takes the
// permuted halves and leaves the pre-output block (R16, L16) in (l, r), ready for the final
// permutation or for the next DES of a Triple-DES composition. The subkeys are walked from `k`
// in steps of `step` words, forwards to encrypt and backwards to decrypt, so one body can serve
// both directions.
template <int N>
inline void DesRoundsWalk(std::uint32_t* left, std::uint32_t* right, const std::uint32_t* k,
                          std::ptrdiff_t step) {
    // Local copies: through the pointers every XOR would go to memory, since the halves might
    // alias the subkeys for all the compiler knows.
    std::uint32_t l[N], r[N];
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        l[b] = left[b];
        r[b] = right[b];
    }
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
#pragma GCC unroll 4
        for (int b = 0; b < N; ++b) {
            l[b] ^= DesF(r[b], k);
        }
        k += step;
#pragma GCC unroll 4
        for (int b = 0; b < N; ++b) {
            r[b] ^= DesF(l[b], k);
        }
        k += step;
    }
    // The last round does not swap the halves.
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        left[b] = r[b];
        right[b] = l[b];
    }
}

template <int N>
inline void DesRounds(std::uint32_t* l, std::uint32_t* r, const std::uint32_t* subkeys,
                      bool decrypt) {
    DesRoundsWalk<N>(l, r, decrypt ? subkeys + 30 : subkeys, decrypt ? -2 : 2);
}

// A composition of DES passes (single DES, EDE, EEE...) is a type with
//   template <int N> void operator()(std::uint32_t* l, std::uint32_t* r) const
// that runs its passes between one initial and one final permutation.

template <int N> inline void DesLoad(const std::uint8_t* in, std::uint32_t* l, std::uint32_t* r) {
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        l[b] = LoadBe32(in + 8 * b);
        r[b] = LoadBe32(in + 8 * b + 4);
    }
}

template <int N>
inline void DesStore(std::uint8_t* out, const std::uint32_t* l, const std::uint32_t* r) {
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        StoreBe32(out + 8 * b, l[b]);
        StoreBe32(out + 8 * b + 4, r[b]);
    }
}

template <int N, typename Passes>
inline void DesCryptBlocks(const std::uint8_t* in, std::uint8_t* out, const Passes& passes) {
    std::uint32_t l[N], r[N];
    DesLoad<N>(in, l, r);
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        DesInitialPermutation(l[b], r[b]);
    }
    passes.template operator()<N>(l, r);
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        DesFinalPermutation(l[b], r[b]);
    }
    DesStore<N>(out, l, r);
}

// Blocks are independent in ECB and in CBC decryption, so that many are worked on together.
inline constexpr int kDesLanes = 4;

template <typename Passes>
void DesEcb(const std::uint8_t* in, std::uint8_t* out, std::size_t length, const Passes& passes) {
    std::size_t blocks = length / 8;
    for (; blocks >= kDesLanes; blocks -= kDesLanes, in += 8 * kDesLanes, out += 8 * kDesLanes) {
        DesCryptBlocks<kDesLanes>(in, out, passes);
    }
    for (; blocks != 0; --blocks, in += 8, out += 8) {
        DesCryptBlocks<1>(in, out, passes);
    }
}

// The permutations are linear over XOR, so the chain can be kept in permuted form: each
// plaintext block is permuted on its own and only the rounds remain on the serial path.
template <typename Passes>
void DesCbcEncrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                   const Passes& passes, std::uint8_t* chain) {
    std::size_t blocks = length / 8;
    if (blocks == 0) {
        return;
    }
    std::uint32_t cl = LoadBe32(chain);
    std::uint32_t cr = LoadBe32(chain + 4);
    DesInitialPermutation(cl, cr);
    for (; blocks != 0; --blocks, in += 8, out += 8) {
        std::uint32_t l = LoadBe32(in);
        std::uint32_t r = LoadBe32(in + 4);
        DesInitialPermutation(l, r);
        l ^= cl;
        r ^= cr;
        passes.template operator()<1>(&l, &r);
        cl = l;
        cr = r;
        DesFinalPermutation(l, r);
        StoreBe32(out, l);
        StoreBe32(out + 4, r);
    }
    std::memcpy(chain, out - 8, 8);
}

// x = D(y) XOR c: decrypts N blocks together and XORs each with the ciphertext before it, the
// first with the chain, which then becomes the last ciphertext block.
template <int N, typename Passes>
inline void DesCbcDecryptBlocks(const std::uint8_t* in, std::uint8_t* out, const Passes& passes,
                                std::uint32_t& cl, std::uint32_t& cr) {
    std::uint32_t l[N], r[N], yl[N], yr[N];
    DesLoad<N>(in, yl, yr);
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        l[b] = yl[b];
        r[b] = yr[b];
        DesInitialPermutation(l[b], r[b]);
    }
    passes.template operator()<N>(l, r);
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        DesFinalPermutation(l[b], r[b]);
        l[b] ^= b == 0 ? cl : yl[b - 1];
        r[b] ^= b == 0 ? cr : yr[b - 1];
    }
    DesStore<N>(out, l, r);
    cl = yl[N - 1];
    cr = yr[N - 1];
}

template <typename Passes>
void DesCbcDecrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                   const Passes& passes, std::uint8_t* chain) {
    std::size_t blocks = length / 8;
    if (blocks == 0) {
        return;
    }
    std::uint32_t cl = LoadBe32(chain);
    std::uint32_t cr = LoadBe32(chain + 4);
    for (; blocks >= kDesLanes; blocks -= kDesLanes, in += 8 * kDesLanes, out += 8 * kDesLanes) {
        DesCbcDecryptBlocks<kDesLanes>(in, out, passes, cl, cr);
    }
    for (; blocks != 0; --blocks, in += 8, out += 8) {
        DesCbcDecryptBlocks<1>(in, out, passes, cl, cr);
    }
    StoreBe32(chain, cl);
    StoreBe32(chain + 4, cr);
}

} // namespace vaultine::detail
