/*
 * Converts stored keys to their protected hex text and back, pads typed text to key length and
 * draws random keys. ProtectKey and UnprotectKey share Transform, which checks its input, derives
 * two DES schedules from the login key and works through the key in 8-byte blocks. RandomKeyBytes
 * reads from a replaceable source held in an atomic, and RandomKey moves its result into
 * self-wiping storage.
 */
#include "core/config/key_set.h"

#include "core/config/settings.h"
#include "core/crypto/des.h"
#include "core/crypto/des3.h"
#include "core/crypto/ripemd160.h"
#include "core/io/hex_text.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string.h>
#include <sys/random.h>

namespace vaultine {

namespace {

// The protection key: K1 and K2 from the digest of the 32 login-key bytes.
bool ProtectionSchedules(std::string_view loginKey, DesSchedule& k1, DesSchedule& k2) {
    if (loginKey.size() != 64 || !IsHexText(loginKey))
        return false;
    std::uint8_t bytes[32];
    HexToBytes(loginKey, bytes);
    Ripemd160Digest digest = ripemd160(bytes, sizeof bytes);
    // The 20-byte digest gives bytes 0-7 to K1 and 8-15 to K2; the last four are not used.
    des_set_key(digest.data(), k1);
    des_set_key(digest.data() + 8, k2);
    ClearSecret(bytes);
    ClearSecret(digest);
    return true;
}

// A wrong but well-formed login key is not noticed here: deciphering then yields other digits, not
// a failure, so callers confirm the key first with IsLoginKey.
std::optional<std::string> Transform(std::string_view loginKey, std::string_view text,
                                     std::uint8_t code, bool protect) {
    std::size_t n = KeyBytesForCode(code);
    if (n == 0 || !(text.empty() || (text.size() == 2 * n && IsHexText(text))))
        return std::nullopt;
    DesSchedule k1{}, k2{};
    if (!ProtectionSchedules(loginKey, k1, k2))
        return std::nullopt;
    // Tested after the code and login key, so an empty entry under a malformed login key still
    // gives nothing, not the empty text.
    if (text.empty())
        return std::string();
    std::vector<std::uint8_t> bytes(n);
    HexToBytes(text, bytes);
    // Blocks are handled independently and in place; the step of 8 needs n to be a multiple of 8,
    // or the last block would run past the buffer.
    for (std::size_t i = 0; i < n; i += 8) {
        if (protect)
            des3_ede_encrypt_block(&bytes[i], &bytes[i], k1, k2);
        else
            des3_ede_decrypt_block(&bytes[i], &bytes[i], k1, k2);
    }
    std::string out = BytesToHex(bytes);
    ClearSecret(bytes);
    explicit_bzero(&k1, sizeof k1);
    explicit_bzero(&k2, sizeof k2);
    return out;
}

ssize_t SystemRandom(void* buffer, std::size_t size, unsigned flags) {
    return ::getrandom(buffer, size, flags);
}

std::atomic<RandomSource> randomSource{SystemRandom};

// Reads in a row that give no byte before the generator counts as failed.
constexpr int kMaxFruitlessReads = 100;

} // namespace

KeySet::~KeySet() {
    ClearSecret(currentKey);
    ClearSecret(currentIv);
}

std::uint8_t CodeOfStoredKey(int storedKey) {
    return storedKey >= 0 && storedKey < kStoredKeyCount ? kStoredKeys[storedKey].code : 0;
}

// Longer text is cut and shorter text padded: "abc" with n = 8 gives 61 62 63 00 00 00 00 00.
std::vector<std::uint8_t> KeyEntryBuffer(std::string_view typed, std::size_t n) {
    std::vector<std::uint8_t> bytes(n, 0);
    std::memcpy(bytes.data(), typed.data(), std::min(n, typed.size()));
    return bytes;
}

SecretBytes TypedKeyBytes(std::string_view typed, std::size_t n) {
    SecretBytes bytes(n);
    if (n && !typed.empty())
        std::memcpy(bytes.data(), typed.data(), std::min(n, typed.size()));
    return bytes;
}

SecretString TypedKeyHexText(std::string_view typed, std::size_t n) {
    return SecretString::Hex(TypedKeyBytes(typed, n).bytes());
}

std::optional<SecretBytes> RandomKey(std::size_t n) {
    std::optional<std::vector<std::uint8_t>> bytes = RandomKeyBytes(n);
    if (!bytes)
        return std::nullopt;
    SecretBytes key(*bytes);
    ClearSecret(*bytes);
    return key;
}

std::optional<std::vector<std::uint8_t>> RandomKeyBytes(std::size_t n) {
    const RandomSource source = randomSource.load();
    std::vector<std::uint8_t> out;
    // Reserving up front keeps push_back from reallocating and leaving random bytes behind in
    // freed memory.
    out.reserve(n);
    std::uint8_t pool[64];
    // Interruptions and a busy generator are worth another read, but not without end.
    for (int fruitless = 0; out.size() < n && fruitless <= kMaxFruitlessReads;) {
        ssize_t got = source(pool, sizeof pool, 0);
        if (got < 0 && errno != EINTR && errno != EAGAIN)
            break;
        const std::size_t before = out.size();
        // 255 is dropped rather than folded, so the bytes stay uniform over 0..254.
        for (ssize_t i = 0; i < got && out.size() < n; ++i)
            if (pool[i] != 255)
                out.push_back(pool[i]);
        // A read that yields nothing but 255s counts as fruitless too; one kept byte resets the
        // count.
        fruitless = out.size() > before ? 0 : fruitless + 1;
    }
    ClearSecret(pool);
    // A partial result is wiped and withheld, so callers get n bytes or nothing.
    if (out.size() < n) {
        ClearSecret(out);
        return std::nullopt;
    }
    return out;
}

RandomSource SetRandomSource(RandomSource source) {
    return randomSource.exchange(source ? source : SystemRandom);
}

std::optional<std::string> ProtectKey(std::string_view loginKey, std::string_view entry,
                                      std::uint8_t code) {
    return Transform(loginKey, entry, code, true);
}

std::optional<std::string> UnprotectKey(std::string_view loginKey, std::string_view protectedText,
                                        std::uint8_t code) {
    return Transform(loginKey, protectedText, code, false);
}

void ClearSecret(std::string& secret) {
    // The wipe has to precede clear(), which sets the size to 0.
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

void ClearSecret(std::span<std::uint8_t> secret) {
    explicit_bzero(secret.data(), secret.size());
}

} // namespace vaultine
