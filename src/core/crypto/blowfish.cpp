#include "core/crypto/blowfish.h"

#include "core/crypto/blowfish_pi.h"
#include "core/io/byte_order.h"

#include <algorithm>
#include <cstring>

namespace vaultine {
namespace {

using detail::LoadBe32;
using detail::StoreBe32;

// Bits 16 to 23, the index into the second S-box. Shift and mask take two dependent steps; BEXTR
// takes one, which saves a tenth of the serial path of a round where blocks cannot overlap (CBC
// encryption).
template <bool Bextr> inline std::uint32_t SecondByte(std::uint32_t x) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (Bextr) {
        std::uint32_t out;
        asm("bextr %2, %1, %0" : "=r"(out) : "r"(x), "r"(0x0810u));
        return out;
    }
#endif
    return (x >> 16) & 0xFF;
}

// The self-extracting stub (VAULTINE_COMPACT) trades this for size.
bool HasBextr() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VAULTINE_COMPACT)
    static const bool has = __builtin_cpu_supports("bmi");
    return has;
#else
    return false;
#endif
}

template <bool Bextr> inline std::uint32_t F(const BlowfishSchedule& ks, std::uint32_t x) {
    return ((ks.s[0][x >> 24] + ks.s[1][SecondByte<Bextr>(x)]) ^ ks.s[2][(x >> 8) & 0xFF]) +
           ks.s[3][x & 0xFF];
}

// 16 rounds on N independent blocks, interleaved so their lookups overlap. Decryption is the
// same network with the P-array read backwards. Each half is XORed with its P entry before F
// of the other half is ready, which keeps that XOR off the serial path.
template <bool Decrypt, int N, bool Bextr = false>
inline void Rounds(const BlowfishSchedule& ks, std::uint32_t* l, std::uint32_t* r) {
    auto p = [&ks](int i) { return Decrypt ? ks.p[17 - i] : ks.p[i]; };
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        l[b] ^= p(0);
    }
#pragma GCC unroll 8
    for (int i = 1; i < 17; i += 2) {
#pragma GCC unroll 4
        for (int b = 0; b < N; ++b) {
            r[b] = (r[b] ^ p(i)) ^ F<Bextr>(ks, l[b]);
        }
#pragma GCC unroll 4
        for (int b = 0; b < N; ++b) {
            l[b] = (l[b] ^ p(i + 1)) ^ F<Bextr>(ks, r[b]);
        }
    }
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        const std::uint32_t t = l[b];
        l[b] = r[b] ^ p(17);
        r[b] = t;
    }
}

template <bool Decrypt, int N>
inline void CryptBlocks(const BlowfishSchedule& ks, const std::uint8_t* in, std::uint8_t* out) {
    std::uint32_t l[N], r[N];
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        l[b] = LoadBe32(in + 8 * b);
        r[b] = LoadBe32(in + 8 * b + 4);
    }
    Rounds<Decrypt, N>(ks, l, r);
#pragma GCC unroll 4
    for (int b = 0; b < N; ++b) {
        StoreBe32(out + 8 * b, l[b]);
        StoreBe32(out + 8 * b + 4, r[b]);
    }
}

template <bool Decrypt>
void Ecb(const BlowfishSchedule& ks, const std::uint8_t* in, std::uint8_t* out,
         std::size_t length) {
    std::size_t blocks = length / 8;
    for (; blocks >= 4; blocks -= 4, in += 32, out += 32) {
        CryptBlocks<Decrypt, 4>(ks, in, out);
    }
    for (; blocks != 0; --blocks, in += 8, out += 8) {
        CryptBlocks<Decrypt, 1>(ks, in, out);
    }
}

template <bool Bextr>
void CbcEncrypt(const BlowfishSchedule& ks, const std::uint8_t* in, std::uint8_t* out,
                std::size_t length, std::uint8_t* chain) {
    std::size_t blocks = length / 8;
    if (blocks == 0) {
        return;
    }
    std::uint32_t l = LoadBe32(chain);
    std::uint32_t r = LoadBe32(chain + 4);
    for (; blocks != 0; --blocks, in += 8, out += 8) {
        l ^= LoadBe32(in);
        r ^= LoadBe32(in + 4);
        Rounds<false, 1, Bextr>(ks, &l, &r);
        StoreBe32(out, l);
        StoreBe32(out + 4, r);
    }
    StoreBe32(chain, l);
    StoreBe32(chain + 4, r);
}

template <bool Bextr>
void CbcEncrypt2(const BlowfishSchedule& ks, std::uint8_t* a, std::size_t lengthA,
                 std::uint8_t* chainA, std::uint8_t* b, std::size_t lengthB, std::uint8_t* chainB) {
    std::size_t both = std::min(lengthA, lengthB) / 8;
    std::uint32_t l[2] = {LoadBe32(chainA), LoadBe32(chainB)};
    std::uint32_t r[2] = {LoadBe32(chainA + 4), LoadBe32(chainB + 4)};
    std::uint8_t* at[2] = {a, b};
    for (; both != 0; --both) {
        for (int i = 0; i < 2; ++i) {
            l[i] ^= LoadBe32(at[i]);
            r[i] ^= LoadBe32(at[i] + 4);
        }
        Rounds<false, 2, Bextr>(ks, l, r);
        for (int i = 0; i < 2; ++i) {
            StoreBe32(at[i], l[i]);
            StoreBe32(at[i] + 4, r[i]);
            at[i] += 8;
        }
    }
    StoreBe32(chainA, l[0]);
    StoreBe32(chainA + 4, r[0]);
    StoreBe32(chainB, l[1]);
    StoreBe32(chainB + 4, r[1]);
    // The rest of the longer one alone.
    const std::size_t doneA = static_cast<std::size_t>(at[0] - a);
    const std::size_t doneB = static_cast<std::size_t>(at[1] - b);
    CbcEncrypt<Bextr>(ks, at[0], at[0], lengthA - doneA, chainA);
    CbcEncrypt<Bextr>(ks, at[1], at[1], lengthB - doneB, chainB);
}

} // namespace

void bf_set_key(const std::uint8_t* key, std::size_t count, BlowfishSchedule& schedule) {
    std::memcpy(schedule.p, detail::kBlowfishPiP, sizeof schedule.p);
    std::memcpy(schedule.s, detail::kBlowfishPiS, sizeof schedule.s);

    // The key bytes, cycled, are XORed into the P-array. Its 18 words take 72 bytes, so a longer
    // key is never read past its 72nd byte.
    if (count != 0) {
        std::size_t next = 0;
        for (std::uint32_t& entry : schedule.p) {
            std::uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                word = (word << 8) | key[next];
                next = next + 1 == count ? 0 : next + 1;
            }
            entry ^= word;
        }
    }

    // Then a zero block is encrypted over and over, each result replacing the next two entries
    // of the P-array and then of the S-boxes.
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    auto step = [&](std::uint32_t* dest) {
        Rounds<false, 1>(schedule, &l, &r);
        dest[0] = l;
        dest[1] = r;
    };
    for (int i = 0; i < 18; i += 2) {
        step(schedule.p + i);
    }
    for (auto& box : schedule.s) {
        for (int i = 0; i < 256; i += 2) {
            step(box + i);
        }
    }
}

void bf_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const BlowfishSchedule& schedule) {
    CryptBlocks<false, 1>(schedule, in, out);
}

void bf_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const BlowfishSchedule& schedule) {
    CryptBlocks<true, 1>(schedule, in, out);
}

void bf_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule) {
    Ecb<false>(schedule, in, out, length);
}

void bf_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule) {
    Ecb<true>(schedule, in, out, length);
}

void bf_cbc_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule, std::uint8_t* chain) {
    if (HasBextr()) {
        CbcEncrypt<true>(schedule, in, out, length, chain);
    } else {
        CbcEncrypt<false>(schedule, in, out, length, chain);
    }
}

void bf_cbc_encrypt2(std::uint8_t* a, std::size_t lengthA, std::uint8_t* chainA, std::uint8_t* b,
                     std::size_t lengthB, std::uint8_t* chainB, const BlowfishSchedule& schedule) {
    if (HasBextr()) {
        CbcEncrypt2<true>(schedule, a, lengthA, chainA, b, lengthB, chainB);
    } else {
        CbcEncrypt2<false>(schedule, a, lengthA, chainA, b, lengthB, chainB);
    }
}

void bf_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule, std::uint8_t* chain) {
    std::size_t blocks = length / 8;
    if (blocks == 0) {
        return;
    }
    std::uint32_t cl = LoadBe32(chain);
    std::uint32_t cr = LoadBe32(chain + 4);
    for (; blocks >= 4; blocks -= 4, in += 32, out += 32) {
        std::uint32_t l[4], r[4], yl[4], yr[4];
        for (int b = 0; b < 4; ++b) {
            l[b] = yl[b] = LoadBe32(in + 8 * b);
            r[b] = yr[b] = LoadBe32(in + 8 * b + 4);
        }
        Rounds<true, 4>(schedule, l, r);
        StoreBe32(out, l[0] ^ cl);
        StoreBe32(out + 4, r[0] ^ cr);
        for (int b = 1; b < 4; ++b) {
            StoreBe32(out + 8 * b, l[b] ^ yl[b - 1]);
            StoreBe32(out + 8 * b + 4, r[b] ^ yr[b - 1]);
        }
        cl = yl[3];
        cr = yr[3];
    }
    for (; blocks != 0; --blocks, in += 8, out += 8) {
        std::uint32_t l = LoadBe32(in);
        std::uint32_t r = LoadBe32(in + 4);
        const std::uint32_t yl = l;
        const std::uint32_t yr = r;
        Rounds<true, 1>(schedule, &l, &r);
        StoreBe32(out, l ^ cl);
        StoreBe32(out + 4, r ^ cr);
        cl = yl;
        cr = yr;
    }
    StoreBe32(chain, cl);
    StoreBe32(chain + 4, cr);
}

} // namespace vaultine
