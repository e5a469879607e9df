/*
 * Gives each stream its own mode and running chain over a keyed cipher that several streams may
 * share read-only. A constructor makes the keyed cipher or takes over another stream's, and
 * SetMode then fixes the mode and the first chain value. Encrypt and Decrypt pick the code for the
 * kind at run time and carry the chain onward, so a CBC stream's buffers must come in order.
 * Several streams can also be encrypted together when their keys prove equal.
 */
#include "core/crypto/block_cipher.h"

#include "core/crypto/secret_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string.h>
#include <type_traits>

namespace vaultine {

namespace {

// A keyed cipher, schedule and all, lives like the key it is made from on pages kept out of swap
// and core dumps, wiped and given back when the last stream that shares it ends.
struct HeldCipher {
    SecretBytes pages{sizeof(AnyKeyedCipher)};
    AnyKeyedCipher* cipher = nullptr;
    // This body runs before the members are destroyed, so the cipher ends while its pages still
    // exist. The pointer stays null if construction threw, and then there is nothing to destroy.
    ~HeldCipher() {
        if (cipher)
            cipher->~AnyKeyedCipher();
    }
};

template <std::size_t I> void KeyAt(void* where, const std::uint8_t* key) {
    new (where) AnyKeyedCipher(std::in_place_index<I>, key);
}

template <std::size_t... I>
constexpr std::array<void (*)(void*, const std::uint8_t*), sizeof...(I)>
KeyMakers(std::index_sequence<I...>) {
    return {&KeyAt<I>...};
}

// The result points at the cipher but shares ownership of the HeldCipher, so the pages last as
// long as any stream that uses them.
std::shared_ptr<const AnyKeyedCipher> MakeKeyed(CipherKind kind, const std::uint8_t* key) {
    static constexpr auto makers = KeyMakers(std::make_index_sequence<kCipherKindCount>());
    auto held = std::make_shared<HeldCipher>();
    // The kind's number is the variant index, so CipherKind and the alternatives of AnyKeyedCipher
    // must keep the same order.
    makers[static_cast<std::size_t>(kind)](held->pages.data(), key);
    held->cipher = std::launder(reinterpret_cast<AnyKeyedCipher*>(held->pages.data()));
    return std::shared_ptr<const AnyKeyedCipher>(held, held->cipher);
}

} // namespace

BlockCipher::BlockCipher(CipherKind kind, bool cbc, const std::uint8_t* key, const std::uint8_t* iv)
    : keyed_(MakeKeyed(kind, key)), cbc_(cbc) {
    SetMode(cbc, iv);
}

BlockCipher::BlockCipher(CipherKind kind, bool cbc, std::span<const std::uint8_t> key,
                         const std::uint8_t* iv)
    : cbc_(cbc) {
    if (key.size() >= KeyBytesOf(kind)) {
        keyed_ = MakeKeyed(kind, key.data());
    } else {
        // A 5-byte key for a kind that takes 8 is followed here by three zero bytes; the copy
        // keeps the caller's span from being read past its end.
        std::array<std::uint8_t, kMaxKeyBytes> padded{};
        std::copy(key.begin(), key.end(), padded.begin());
        keyed_ = MakeKeyed(kind, padded.data());
        explicit_bzero(padded.data(), padded.size());
    }
    SetMode(cbc, iv);
}

// Only the keyed cipher is shared. The chain starts from this stream's own IV, wherever the other
// stream has got to.
BlockCipher::BlockCipher(const BlockCipher& keyed, bool cbc, const std::uint8_t* iv)
    : keyed_(keyed.keyed_), cbc_(cbc) {
    SetMode(cbc, iv);
}

// Needs keyed_ set, since it asks the cipher whether it has CBC; one without it falls back to ECB
// whatever was requested. CBC with a null IV starts from a zero chain.
void BlockCipher::SetMode(bool cbc, const std::uint8_t* iv) {
    cbc_ = cbc && std::visit([](const auto& c) { return c.kHasCbc; }, *keyed_);
    std::memset(chain_, 0, sizeof chain_);
    if (cbc_ && iv)
        std::memcpy(chain_, iv, 8);
}

BlockCipher::~BlockCipher() {
    explicit_bzero(chain_, sizeof chain_);
}

void BlockCipher::Encrypt(std::uint8_t* b, std::size_t n) {
    std::visit(
        [&](const auto& c) {
            // The legacy kinds only decrypt; the drivers refuse them before this.
            if constexpr (std::remove_cvref_t<decltype(c)>::kEnciphers)
                cbc_ ? c.EncryptCbc(b, n, chain_) : c.EncryptEcb(b, n);
        },
        *keyed_);
}

void BlockCipher::Decrypt(std::uint8_t* b, std::size_t n) {
    std::visit([&](const auto& c) { cbc_ ? c.DecryptCbc(b, n, chain_) : c.DecryptEcb(b, n); },
               *keyed_);
}

bool BlockCipher::SharesCbcKey(const BlockCipher& other) const {
    // The index check comes first so that schedules are compared only between ciphers of the same
    // kind.
    if (!cbc_ || !other.cbc_ || keyed_->index() != other.keyed_->index())
        return false;
    if (keyed_ == other.keyed_)
        return true;
    // Equal keys give equal schedules: ciphers keyed apart from one key may share lanes.
    const auto bytes = [](const AnyKeyedCipher& c) {
        return std::visit([](const auto& k) { return k.ScheduleBytes(); }, c);
    };
    const std::span<const std::uint8_t> mine = bytes(*keyed_), theirs = bytes(*other.keyed_);
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end());
}

void BlockCipher::EncryptSideBySide(std::span<const Lane> lanes) {
    if (lanes.empty())
        return;
    const BlockCipher& first = *lanes.front().cipher;
    // The first lane is also compared with itself, so a lone ECB stream fails the test and takes
    // the one-by-one path. A single lane that does not match sends all of them that way.
    const bool together = std::all_of(lanes.begin(), lanes.end(), [&](const Lane& lane) {
        return first.SharesCbcKey(*lane.cipher);
    });
    if (!together) {
        for (const Lane& lane : lanes)
            lane.cipher->Encrypt(lane.buffer, lane.length);
        return;
    }
    // Ten lanes run as groups of 4, 4 and 2.
    for (std::size_t at = 0; at < lanes.size(); at += kSideBySide) {
        CbcLane some[kSideBySide];
        const std::size_t count = std::min(kSideBySide, lanes.size() - at);
        for (std::size_t i = 0; i < count; ++i) {
            const Lane& lane = lanes[at + i];
            // The lane works on the stream's own chain_, so each lane needs a different
            // BlockCipher: two lanes of one stream would use the same chain.
            some[i] = CbcLane{lane.buffer, lane.length, lane.cipher->chain_};
        }
        std::visit(
            [&](const auto& c) {
                if constexpr (std::remove_cvref_t<decltype(c)>::kEnciphers)
                    c.EncryptCbcSideBySide(std::span(some, count));
            },
            *first.keyed_);
    }
}

} // namespace vaultine
