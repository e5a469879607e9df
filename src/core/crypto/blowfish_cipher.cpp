/*
 * Runs Blowfish ECB and CBC in place under the schedule the constructor built, and feeds any
 * number of CBC lanes to the side-by-side routine in groups.
 */
#include "core/crypto/blowfish_cipher.h"

#include "core/crypto/block_cipher.h"

#include <algorithm>

namespace vaultine {

// Code that gathers kSideBySide lanes thus fills exactly one group in EncryptCbcSideBySide.
static_assert(BlockCipher::kSideBySide == kBfCbcLanes);

void BlowfishCipher::EncryptEcb(std::uint8_t* b, std::size_t n) const {
    bf_ecb_encrypt(b, b, n, schedule_);
}
void BlowfishCipher::DecryptEcb(std::uint8_t* b, std::size_t n) const {
    bf_ecb_decrypt(b, b, n, schedule_);
}
void BlowfishCipher::EncryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const {
    bf_cbc_encrypt(b, b, n, schedule_, chain);
}
void BlowfishCipher::DecryptCbc(std::uint8_t* b, std::size_t n, std::uint8_t* chain) const {
    bf_cbc_decrypt(b, b, n, schedule_, chain);
}

void BlowfishCipher::EncryptCbcSideBySide(std::span<const CbcLane> lanes) const {
    for (std::size_t at = 0; at < lanes.size(); at += kBfCbcLanes) {
        BfCbcLane some[kBfCbcLanes];
        // Ten lanes go as 4, 4 and 2: the minimum keeps the last group from reading past the span.
        const std::size_t count = std::min(kBfCbcLanes, lanes.size() - at);
        for (std::size_t i = 0; i < count; ++i)
            some[i] = BfCbcLane{lanes[at + i].data, lanes[at + i].length, lanes[at + i].chain};
        bf_cbc_encrypt_side_by_side(std::span(some, count), schedule_);
    }
}

} // namespace vaultine
