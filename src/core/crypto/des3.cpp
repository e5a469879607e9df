/*
 * Builds the Triple-DES and two-key functions from small pass compositions that are handed to the
 * shared DES loops. A composition holds only pointers into the caller's schedules and runs its
 * passes on halves that are already permuted. The loop chooses how many blocks go through
 * together: four at a time in ECB and CBC decryption, then singly for the remainder, and one at a
 * time in CBC encryption and the block functions. No state stays here between calls; the CBC chain
 * lives in the caller's buffer.
 */
#include "core/crypto/des3.h"

#include "core/crypto/des_core.h"

namespace vaultine {
namespace {

// The passes run back to back between one initial and one final permutation: the final
// permutation of one DES and the initial one of the next cancel out.
//
// Each pass is a call to one shared body per lane count, told its direction by where it starts
// in the schedule and which way it walks. Inlined, the 48 rounds of each loop come to tens of
// kilobytes of code that no longer fit the instruction caches (about a third slower), and a
// branch on the direction inside the body measured a fifth slower for EDE, whose passes
// alternate.
template <int N>
[[gnu::noinline]] void Walk(std::uint32_t* l, std::uint32_t* r, const std::uint32_t* first,
                            std::ptrdiff_t step) {
    // The rounds leave the halves exchanged, as (R16, L16), which is exactly what the next DES
    // takes as its left and right input. The same arrays can therefore go straight into another
    // Walk without a swap.
    detail::DesRoundsWalk<N>(l, r, first, step);
}

template <int N>
inline void Pass(std::uint32_t* l, std::uint32_t* r, const std::uint32_t* subkeys, bool decrypt) {
    // A round uses two subkey words, so the last round's pair starts at word 30. Encryption reads
    // pairs 0, 2, ... 30 and decryption 30, 28, ... 0.
    Walk<N>(l, r, decrypt ? subkeys + 30 : subkeys, decrypt ? -2 : 2);
}

// Decrypt flips the direction of every pass: false gives E, D, E and true gives D, E, D. The key
// order k1, k2, k1 reads the same backwards, so one body serves both. With equal keys two
// neighbouring passes cancel and the result is single DES.
template <bool Decrypt> struct Ede {
    // Borrowed from a DesSchedule, which must outlive this object; the functions below build it as
    // a temporary for one call.
    const std::uint32_t* k1;
    const std::uint32_t* k2;
    template <int N> void operator()(std::uint32_t* l, std::uint32_t* r) const {
        Pass<N>(l, r, k1, Decrypt);
        Pass<N>(l, r, k2, !Decrypt);
        Pass<N>(l, r, k1, Decrypt);
    }
};

struct EeeEncrypt {
    const std::uint32_t* k1;
    const std::uint32_t* k2;
    const std::uint32_t* k3;
    template <int N> void operator()(std::uint32_t* l, std::uint32_t* r) const {
        Pass<N>(l, r, k1, false);
        Pass<N>(l, r, k2, false);
        Pass<N>(l, r, k3, false);
    }
};

// Undoing EeeEncrypt needs the keys in reverse as well as each pass, since the encryption applied
// last must come off first. The members keep the order k1, k2, k3, so callers pass schedules alike
// in both directions.
struct EeeDecrypt {
    const std::uint32_t* k1;
    const std::uint32_t* k2;
    const std::uint32_t* k3;
    template <int N> void operator()(std::uint32_t* l, std::uint32_t* r) const {
        Pass<N>(l, r, k3, true);
        Pass<N>(l, r, k2, true);
        Pass<N>(l, r, k1, true);
    }
};

// Both passes decrypt, so equal keys do not cancel here as they do in EDE.
struct TwoKeyDecrypt {
    const std::uint32_t* k1;
    const std::uint32_t* k2;
    template <int N> void operator()(std::uint32_t* l, std::uint32_t* r) const {
        Pass<N>(l, r, k2, true);
        Pass<N>(l, r, k1, true);
    }
};

using EdeEncrypt = Ede<false>;
using EdeDecrypt = Ede<true>;

} // namespace

void des3_ede_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                            const DesSchedule& k2) {
    detail::DesCryptBlocks<1>(in, out, EdeEncrypt{k1.subkeys, k2.subkeys});
}

void des3_ede_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                            const DesSchedule& k2) {
    detail::DesCryptBlocks<1>(in, out, EdeDecrypt{k1.subkeys, k2.subkeys});
}

void des3_eee_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                            const DesSchedule& k2, const DesSchedule& k3) {
    detail::DesCryptBlocks<1>(in, out, EeeEncrypt{k1.subkeys, k2.subkeys, k3.subkeys});
}

void des3_eee_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                            const DesSchedule& k2, const DesSchedule& k3) {
    detail::DesCryptBlocks<1>(in, out, EeeDecrypt{k1.subkeys, k2.subkeys, k3.subkeys});
}

void des2_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const DesSchedule& k1,
                        const DesSchedule& k2) {
    detail::DesCryptBlocks<1>(in, out, TwoKeyDecrypt{k1.subkeys, k2.subkeys});
}

// With a length of 45 there are 5 whole blocks: four go through together, one alone, and the last
// 5 bytes of the output are not written.
void des3_ede_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2) {
    detail::DesEcb(in, out, length, EdeEncrypt{k1.subkeys, k2.subkeys});
}

void des3_ede_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2) {
    detail::DesEcb(in, out, length, EdeDecrypt{k1.subkeys, k2.subkeys});
}

// Each block needs the ciphertext before it, so this runs one lane only. A length below 8 returns
// early and leaves the chain unchanged.
void des3_ede_cbc_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, std::uint8_t* chain) {
    detail::DesCbcEncrypt(in, out, length, EdeEncrypt{k1.subkeys, k2.subkeys}, chain);
}

// The ciphertext words are kept in locals before the output is stored, which is what lets a buffer
// be decrypted in place.
void des3_ede_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, std::uint8_t* chain) {
    detail::DesCbcDecrypt(in, out, length, EdeDecrypt{k1.subkeys, k2.subkeys}, chain);
}

void des3_eee_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, const DesSchedule& k3) {
    detail::DesEcb(in, out, length, EeeEncrypt{k1.subkeys, k2.subkeys, k3.subkeys});
}

void des3_eee_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, const DesSchedule& k3) {
    detail::DesEcb(in, out, length, EeeDecrypt{k1.subkeys, k2.subkeys, k3.subkeys});
}

void des3_eee_cbc_encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, const DesSchedule& k3,
                          std::uint8_t* chain) {
    detail::DesCbcEncrypt(in, out, length, EeeEncrypt{k1.subkeys, k2.subkeys, k3.subkeys}, chain);
}

void des3_eee_cbc_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                          const DesSchedule& k1, const DesSchedule& k2, const DesSchedule& k3,
                          std::uint8_t* chain) {
    detail::DesCbcDecrypt(in, out, length, EeeDecrypt{k1.subkeys, k2.subkeys, k3.subkeys}, chain);
}

void des2_ecb_decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                      const DesSchedule& k1, const DesSchedule& k2) {
    detail::DesEcb(in, out, length, TwoKeyDecrypt{k1.subkeys, k2.subkeys});
}

} // namespace vaultine
