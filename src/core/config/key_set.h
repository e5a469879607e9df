#pragma once
// Key slots, the key a job is handed, and the protected form of stored keys: each stored key is
// enciphered with two-key Triple-DES (EDE, ECB) under the first 16 bytes of the RIPEMD-160 digest
// of the login key, and kept as upper-case hexadecimal text.
#include "core/crypto/cipher_table.h"
#include "core/crypto/secret_bytes.h"
#include "core/crypto/secret_string.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vaultine {

// The cipher code each stored value of "Passwords" is protected with, by stored order.
std::uint8_t CodeOfStoredKey(int storedKey);

// What a job is handed: the key and IV as upper-case hexadecimal text and the slot.
struct KeySet {
    std::uint8_t cipherCode = 0;
    std::string currentKey; // 2 * n digits
    std::string currentIv;  // 16 digits
    ~KeySet();
};

// Typed text as key bytes: the first n characters as bytes, zero bytes up to n.
std::vector<std::uint8_t> KeyEntryBuffer(std::string_view typed, std::size_t n);

// The same as bytes that wipe themselves, and as the 2 * n hexadecimal digits of such a key.
SecretBytes TypedKeyBytes(std::string_view typed, std::size_t n);
SecretString TypedKeyHexText(std::string_view typed, std::size_t n);

// n random bytes from the system's cryptographic generator, each in 0..254. Nothing when the
// generator fails, or is interrupted or busy many times in a row.
std::optional<std::vector<std::uint8_t>> RandomKeyBytes(std::size_t n);

// What RandomKeyBytes reads, with getrandom's signature; tests put a failing one in place, and
// null puts getrandom back. Returns the one it replaces.
using RandomSource = ssize_t (*)(void* buffer, std::size_t size, unsigned flags);
RandomSource SetRandomSource(RandomSource source);

// A random key of n bytes as RandomKeyBytes makes it, held where it wipes itself.
std::optional<SecretBytes> RandomKey(std::size_t n);

// The protected text of an entry (2 * n hex digits, either case) under a login key of 64 hex
// digits; the empty entry gives the empty text. Nothing on a bad length, digit or code.
std::optional<std::string> ProtectKey(std::string_view loginKey, std::string_view entry,
                                      std::uint8_t code);
std::optional<std::string> UnprotectKey(std::string_view loginKey, std::string_view protectedText,
                                        std::uint8_t code);

// Overwrites a secret held in memory before it is released.
void ClearSecret(std::string& secret);
void ClearSecret(std::span<std::uint8_t> secret);

} // namespace vaultine
