#pragma once
// One block cipher under one key: the key schedule and its block transforms in both modes. Every
// cipher is a class of its own with the same face (the KeyedCipherClass concept), naming its sizes
// in its type; cipher_kinds.h lists them and BlockCipher runs a stream over one of them.
//
// The face is static, not virtual: a virtual table keeps every cipher's encryption in the
// self-extracting stubs, which only decrypt and have no room for it.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vaultine {

// One CBC stream of several enciphered side by side: its buffer and its running chain.
struct CbcLane {
    std::uint8_t* data;
    std::size_t length;
    std::uint8_t* chain; // 8 bytes
};

// What the formats' ciphers share: 8-byte blocks and a fixed key length; they encrypt and have a
// CBC form unless they say otherwise, and run CBC streams side by side one after the other unless
// they do better.
template <class Cipher, std::size_t KeyBytes> struct FixedCipherParams {
    static constexpr std::size_t kKeyBytes = KeyBytes;
    static constexpr std::size_t kBlockBytes = 8;
    static constexpr bool kEnciphers = true;
    static constexpr bool kHasCbc = true;

    void EncryptCbcSideBySide(std::span<const CbcLane> lanes) const {
        for (const CbcLane& lane : lanes)
            static_cast<const Cipher*>(this)->EncryptCbc(lane.data, lane.length, lane.chain);
    }
};

// Transform length / 8 whole blocks in place; CBC runs the chain on from call to call. The
// schedule's bytes tell two ciphers keyed the same (equal keys give equal schedules).
template <class C>
concept KeyedCipherClass = requires(const C c, std::uint8_t* b, std::size_t n, std::uint8_t* chain,
                                    std::span<const CbcLane> lanes, const std::uint8_t* key) {
    { C::kKeyBytes } -> std::convertible_to<std::size_t>;
    { C::kEnciphers } -> std::convertible_to<bool>;
    { C::kHasCbc } -> std::convertible_to<bool>;
    C(key);
    c.EncryptEcb(b, n);
    c.DecryptEcb(b, n);
    c.EncryptCbc(b, n, chain);
    c.DecryptCbc(b, n, chain);
    c.EncryptCbcSideBySide(lanes);
    { c.ScheduleBytes() } -> std::same_as<std::span<const std::uint8_t>>;
};

} // namespace vaultine
