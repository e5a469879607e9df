#pragma once
// The block ciphers, one class each, at their kind's number: the cipher table's rows name a kind,
// a job keeps one key schedule per kind, and BlockCipher runs a stream over any of them. A new
// cipher is a class with the KeyedCipherClass face, an alternative here, a kind, and its rows in
// cipher_table.h.
#include "core/crypto/blowfish_cipher.h"
#include "core/crypto/des_ciphers.h"
#include "core/crypto/keyed_cipher.h"

#include <array>
#include <cstddef>
#include <utility>
#include <variant>

namespace vaultine {

enum class CipherKind {
    Des,          // type 1
    TripleDesEde, // type 2, order 0
    TripleDesEee, // type 2, order 1
    LegacyDes1,   // type 4, decryption only, ECB
    LegacyDes2,   // type 5, decryption only, ECB
    LegacyDes3,   // type 6, decryption only, ECB
    Blowfish,     // type 3
};

// One keyed cipher of any kind, the alternative at each kind's number.
using AnyKeyedCipher =
    std::variant<DesCipher, TripleDesEdeCipher, TripleDesEeeCipher, LegacyDes1Cipher,
                 LegacyDes2Cipher, LegacyDes3Cipher, BlowfishCipher>;

// The number of block ciphers: the key schedules a job keeps, one per kind (JobContext).
inline constexpr std::size_t kCipherKindCount = std::variant_size_v<AnyKeyedCipher>;
static_assert(static_cast<std::size_t>(CipherKind::Blowfish) + 1 == kCipherKindCount);

namespace detail {
template <std::size_t... I> constexpr bool AllKeyedCipherClasses(std::index_sequence<I...>) {
    return (KeyedCipherClass<std::variant_alternative_t<I, AnyKeyedCipher>> && ...);
}
template <std::size_t... I>
constexpr std::array<std::size_t, sizeof...(I)> KeyBytesByKind(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, AnyKeyedCipher>::kKeyBytes...};
}
} // namespace detail

static_assert(detail::AllKeyedCipherClasses(std::make_index_sequence<kCipherKindCount>()));

// Key bytes of a block cipher, as its class says.
constexpr std::size_t KeyBytesOf(CipherKind kind) {
    constexpr auto bytes = detail::KeyBytesByKind(std::make_index_sequence<kCipherKindCount>());
    return bytes[static_cast<std::size_t>(kind)];
}

} // namespace vaultine
