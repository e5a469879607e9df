#include "core/crypto/blowfish.h"

#include "core/crypto/blowfish_pi.h"
#include "core/io/byte_order.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VAULTINE_COMPACT)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VAULTINE_COMPACT)
// Where blocks do not depend on each other (ECB, CBC decryption), AVX-512 takes 32 at once: the
// four lookups of a round are a gather each for 16 blocks, and two sets of 16 go side by side so
// one set's gathers fill the other's waits. 1.7 times the four-block form on this class of
// machine; more sets gained little.
#define VAULTINE_BF_WIDE 1
#define VAULTINE_BF_WIDE_TARGET __attribute__((target("avx512f,avx512bw")))
// GCC 12's AVX-512 intrinsics merge into a deliberately undefined vector, which it then warns of.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

bool HasWide() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}

VAULTINE_BF_WIDE_TARGET inline __m512i WideF(const BlowfishSchedule& ks, __m512i x) {
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i a = _mm512_i32gather_epi32(_mm512_srli_epi32(x, 24), ks.s[0], 4);
    const __m512i b =
        _mm512_i32gather_epi32(_mm512_and_si512(_mm512_srli_epi32(x, 16), byte), ks.s[1], 4);
    const __m512i c =
        _mm512_i32gather_epi32(_mm512_and_si512(_mm512_srli_epi32(x, 8), byte), ks.s[2], 4);
    const __m512i d = _mm512_i32gather_epi32(_mm512_and_si512(x, byte), ks.s[3], 4);
    return _mm512_add_epi32(_mm512_xor_si512(_mm512_add_epi32(a, b), c), d);
}

// The whole groups of 32 blocks of `blocks` from `in` to `out` (the same buffer or apart); the
// number of blocks done. With `Cbc` (decryption only) `chain` is the block before the first
// and is left holding the last ciphertext block.
template <bool Decrypt, bool Cbc>
VAULTINE_BF_WIDE_TARGET std::size_t Wide(const BlowfishSchedule& ks, const std::uint8_t* in,
                                         std::uint8_t* out, std::size_t blocks,
                                         std::uint8_t* chain) {
    static_assert(Decrypt || !Cbc, "CBC encryption is serial");
    // Each 32-bit word is big-endian; a vector of 64 bytes holds 8 blocks.
    const __m512i swap = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
    const __m512i evens =
        _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i odds =
        _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    const __m512i low = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
    const __m512i high =
        _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
    __m512i p[18]; // the P-array in the order of the rounds
    for (int i = 0; i < 18; ++i)
        p[i] = _mm512_set1_epi32(static_cast<int>(ks.p[Decrypt ? 17 - i : i]));
    std::uint64_t before = 0;
    if constexpr (Cbc)
        std::memcpy(&before, chain, 8);
    __m512i last = _mm512_set1_epi64(static_cast<long long>(before)); // lane 7: the block before
    std::size_t done = 0;
    for (; blocks - done >= 32; done += 32, in += 256, out += 256) {
        __m512i raw[4], l[2], r[2];
        for (int v = 0; v < 4; ++v)
            raw[v] = _mm512_loadu_si512(in + 64 * v);
        for (int v = 0; v < 2; ++v) {
            const __m512i a = _mm512_shuffle_epi8(raw[2 * v], swap);
            const __m512i b = _mm512_shuffle_epi8(raw[2 * v + 1], swap);
            l[v] = _mm512_xor_si512(_mm512_permutex2var_epi32(a, evens, b), p[0]);
            r[v] = _mm512_permutex2var_epi32(a, odds, b);
        }
        for (int i = 1; i < 17; i += 2) {
            for (int v = 0; v < 2; ++v)
                r[v] = _mm512_xor_si512(_mm512_xor_si512(r[v], p[i]), WideF(ks, l[v]));
            for (int v = 0; v < 2; ++v)
                l[v] = _mm512_xor_si512(_mm512_xor_si512(l[v], p[i + 1]), WideF(ks, r[v]));
        }
        for (int v = 0; v < 2; ++v) {
            const __m512i left = _mm512_xor_si512(r[v], p[17]);
            __m512i a = _mm512_shuffle_epi8(_mm512_permutex2var_epi32(left, low, l[v]), swap);
            __m512i b = _mm512_shuffle_epi8(_mm512_permutex2var_epi32(left, high, l[v]), swap);
            if constexpr (Cbc) {
                // Each block is XORed with the ciphertext block before it.
                a = _mm512_xor_si512(a, _mm512_alignr_epi64(raw[2 * v], last, 7));
                b = _mm512_xor_si512(b, _mm512_alignr_epi64(raw[2 * v + 1], raw[2 * v], 7));
                last = raw[2 * v + 1];
            }
            _mm512_storeu_si512(out + 128 * v, a);
            _mm512_storeu_si512(out + 128 * v + 64, b);
        }
    }
    if (Cbc && done != 0) {
        alignas(64) std::uint64_t lanes[8];
        _mm512_store_si512(lanes, last);
        std::memcpy(chain, &lanes[7], 8);
    }
    return done;
}
#pragma GCC diagnostic pop
#endif

// Takes the whole groups of 32 blocks off the front of `blocks` (moving `in` and `out` past
// them) where the processor has the wide form; the rest is left to the four-block form.
template <bool Decrypt, bool Cbc>
inline void WideLead([[maybe_unused]] const BlowfishSchedule& ks,
                     [[maybe_unused]] const std::uint8_t*& in, [[maybe_unused]] std::uint8_t*& out,
                     [[maybe_unused]] std::size_t& blocks, [[maybe_unused]] std::uint8_t* chain) {
#ifdef VAULTINE_BF_WIDE
    if (!HasWide())
        return;
    const std::size_t done = Wide<Decrypt, Cbc>(ks, in, out, blocks, chain);
    blocks -= done;
    in += 8 * done;
    out += 8 * done;
#endif
}

template <bool Decrypt>
void Ecb(const BlowfishSchedule& ks, const std::uint8_t* in, std::uint8_t* out,
         std::size_t length) {
    std::size_t blocks = length / 8;
    WideLead<Decrypt, false>(ks, in, out, blocks, nullptr);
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

// N chains side by side for `blocks` blocks each, in place; l and r hold the chains' values.
template <int N, bool Bextr>
void CbcEncryptLanes(const BlowfishSchedule& ks, std::uint8_t** at, std::size_t blocks,
                     std::uint32_t* l, std::uint32_t* r) {
    for (; blocks != 0; --blocks) {
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            l[i] ^= LoadBe32(at[i]);
            r[i] ^= LoadBe32(at[i] + 4);
        }
        Rounds<false, N, Bextr>(ks, l, r);
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            StoreBe32(at[i], l[i]);
            StoreBe32(at[i] + 4, r[i]);
            at[i] += 8;
        }
    }
}

// Runs every lane to its end: all side by side for as long as the shortest lasts, then the rest
// again without it.
template <bool Bextr>
void CbcEncryptSideBySide(const BlowfishSchedule& ks, std::span<const BfCbcLane> lanes) {
    std::uint8_t* at[kBfCbcLanes];
    std::size_t left[kBfCbcLanes];
    std::uint32_t l[kBfCbcLanes], r[kBfCbcLanes];
    std::uint8_t* chain[kBfCbcLanes];
    int count = 0;
    for (const BfCbcLane& lane : lanes) {
        if (lane.length < 8)
            continue;
        at[count] = lane.data;
        left[count] = lane.length / 8;
        chain[count] = lane.chain;
        l[count] = LoadBe32(lane.chain);
        r[count] = LoadBe32(lane.chain + 4);
        ++count;
    }
    while (count != 0) {
        const std::size_t blocks = *std::min_element(left, left + count);
        switch (count) {
        case 1:
            CbcEncryptLanes<1, Bextr>(ks, at, blocks, l, r);
            break;
        case 2:
            CbcEncryptLanes<2, Bextr>(ks, at, blocks, l, r);
            break;
        case 3:
            CbcEncryptLanes<3, Bextr>(ks, at, blocks, l, r);
            break;
        default:
            CbcEncryptLanes<4, Bextr>(ks, at, blocks, l, r);
            break;
        }
        // Lanes that ended leave their chain behind and their place to the ones after them.
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            left[i] -= blocks;
            if (left[i] == 0) {
                StoreBe32(chain[i], l[i]);
                StoreBe32(chain[i] + 4, r[i]);
                continue;
            }
            at[kept] = at[i];
            left[kept] = left[i];
            chain[kept] = chain[i];
            l[kept] = l[i];
            r[kept] = r[i];
            ++kept;
        }
        count = kept;
    }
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

void bf_cbc_encrypt_side_by_side(std::span<const BfCbcLane> lanes,
                                 const BlowfishSchedule& schedule) {
    for (std::size_t at = 0; at < lanes.size(); at += kBfCbcLanes) {
        const auto some = lanes.subspan(at, std::min(kBfCbcLanes, lanes.size() - at));
        if (HasBextr()) {
            CbcEncryptSideBySide<true>(schedule, some);
        } else {
            CbcEncryptSideBySide<false>(schedule, some);
        }
    }
}

void bf_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                    const BlowfishSchedule& schedule, std::uint8_t* chain) {
    std::size_t blocks = length / 8;
    if (blocks == 0) {
        return;
    }
    WideLead<true, true>(schedule, in, out, blocks, chain);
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
