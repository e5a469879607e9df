/*
 * Checks the path from a typed password to protected cipher keys. A password becomes a login key
 * of 64 hex digits, and that key protects and restores entries held as hex text. The protection
 * and the login check value are compared with a second computation that goes through OpenSSL, so
 * an error shared by both directions of our own code still shows. Further tests cover the password
 * rules, typed and random key bytes, and the choice of cipher code. The random tests replace the
 * system source with a scripted one, which works through variables shared by this file's tests and
 * has to be put back afterwards.
 */
#include "core/config/key_set.h"
#include "core/config/login_key.h"

#include "core/io/hex_text.h"
#include "support/openssl_reference.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace vaultine {
namespace {

using testing::Bytes;

Bytes FromHex(std::string_view hex) {
    Bytes b(hex.size() / 2);
    HexToBytes(hex, b);
    return b;
}

// The protection computed independently: RIPEMD-160 and two-key Triple-DES from OpenSSL.
Bytes ReferenceProtect(const std::string& loginKey, const Bytes& entry, bool encrypt) {
    // The 64 hex digits are decoded first, so the hash runs over 32 raw bytes and not over the
    // text. Of the 20 digest bytes the first 16 are kept, 8 for each of the two DES keys.
    Bytes digest = testing::OpensslRipemd160(FromHex(loginKey));
    Bytes k(digest.begin(), digest.begin() + 16);
    return testing::OpensslCipher("DES-EDE-ECB", k, {}, encrypt, entry);
}

TEST(KeyProtection, RoundTripsEveryCodeAndMatchesAnIndependentComputation) {
    std::mt19937 rng(11);
    const std::string loginKey = LoginKeyFromPassword("secret 1");
    for (std::uint8_t code = 1; code <= 9; ++code) {
        // The code settles the entry's length, and an entry of any other length would be refused.
        std::size_t n = KeyBytesForCode(code);
        Bytes entry(n);
        for (auto& b : entry)
            b = static_cast<std::uint8_t>(rng());
        std::string hex = BytesToHex(entry);
        auto protectedText = ProtectKey(loginKey, hex, code);
        ASSERT_TRUE(protectedText) << int(code);
        EXPECT_EQ(protectedText->size(), 2 * n);
        EXPECT_NE(*protectedText, hex);
        EXPECT_EQ(*protectedText, BytesToHex(ReferenceProtect(loginKey, entry, true)));
        auto back = UnprotectKey(loginKey, *protectedText, code);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, hex);
        // Lower-case digits are accepted on the way in.
        std::string lower = hex;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Both sides are optionals. The match shows that the result depends on the bytes and not
        // on the case of the digits they were typed in.
        EXPECT_EQ(ProtectKey(loginKey, lower, code), protectedText);
    }
}

TEST(KeyProtection, EmptyEntriesAndBadInput) {
    const std::string loginKey = LoginKeyFromPassword("pw");
    // The result has to be an optional that holds an empty text. A missing value would not compare
    // equal, so an empty entry counts as success and not as an error.
    EXPECT_EQ(ProtectKey(loginKey, "", kCodeBfCbc), std::string());
    EXPECT_EQ(UnprotectKey(loginKey, "", kCodeBfCbc), std::string());
    EXPECT_FALSE(ProtectKey(loginKey, "0011", kCodeDesEcb));             // wrong length
    EXPECT_FALSE(ProtectKey(loginKey, "00112233445566GG", kCodeDesEcb)); // not hex
    EXPECT_FALSE(ProtectKey(loginKey, "0011223344556677", 10));          // no such slot
    EXPECT_FALSE(ProtectKey(loginKey.substr(2), "0011223344556677", 1)); // short login key
    // Two passwords give two texts; the same password always the same.
    const std::string entry = "0011223344556677";
    // This line also backs up the next one: if both calls failed, two missing values would be
    // equal and this check would report it.
    EXPECT_NE(ProtectKey(loginKey, entry, 1), ProtectKey(LoginKeyFromPassword("pw2"), entry, 1));
    EXPECT_EQ(ProtectKey(loginKey, entry, 1), ProtectKey(LoginKeyFromPassword("pw"), entry, 1));
}

TEST(LoginKey, CheckValueMatchesAnIndependentComputation) {
    // The lengths lie on either side of the 32 characters that count: none, a few, exactly 32, and
    // 40, of which 8 are dropped.
    for (const std::string& password :
         std::vector<std::string>{"", "secret", std::string(32, 'x'), std::string(40, 'y')}) {
        std::string loginKey = LoginKeyFromPassword(password);
        ASSERT_EQ(loginKey.size(), 64U);
        Bytes digest = testing::OpensslRipemd160(FromHex(loginKey));
        Bytes k(digest.begin(), digest.begin() + 16);
        // The check value is the derived 16-byte key encrypted under itself, so a login key can be
        // tested without storing it.
        Bytes expected = testing::OpensslCipher("DES-EDE-ECB", k, {}, true, k);
        EXPECT_EQ(LoginCheckValue(loginKey), BytesToHex(expected)) << password;
        EXPECT_TRUE(IsLoginKey(loginKey, BytesToHex(expected)));
        // The extra character goes in front because one added behind a password of 32 or more
        // characters would be ignored and give the same login key.
        EXPECT_FALSE(IsLoginKey(LoginKeyFromPassword("!" + password), BytesToHex(expected)));
    }
    // Characters after the 32nd are ignored; an empty password is 32 zero bytes.
    EXPECT_EQ(LoginKeyFromPassword(std::string(32, 'x') + "tail"),
              LoginKeyFromPassword(std::string(32, 'x')));
    EXPECT_EQ(LoginKeyFromPassword(""), std::string(64, '0'));
    // Each character becomes two hex digits and the rest is filled with zeros: 'A' is 41, 'B' is
    // 42, then 00.
    EXPECT_EQ(LoginKeyFromPassword("AB").substr(0, 6), "414200");
    EXPECT_FALSE(IsLoginKey("12", "anything"));
}

TEST(PasswordRules, Table) {
    // With these values a password needs 6 characters and 2 non-letters. "ab1 d" has its two
    // non-letters but 5 characters, giving 2568, while "abcdef1" is long enough with a single
    // non-letter, giving 2572.
    PasswordRules rules{true, 6, true, 2};
    struct Case {
        const char* password;
        int expected;
    } const cases[] = {
        {"ab1 de", 0},      // 6 characters, a digit and a space
        {"ab1 d", 2568},    // 5 characters
        {"abcdefgh", 2572}, // only letters
        {"abcdef1", 2572},  // one non-letter
        {"\xc3\xa9"
         "abcd1",
         0}, // bytes outside A-Z and a-z count as non-letters
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPasswordRules(c.password, rules), c.expected) << c.password;
    // Default rules demand nothing, so even an empty password passes.
    EXPECT_EQ(CheckPasswordRules("", PasswordRules{}), 0);
}

TEST(KeyEntry, TypedTextAndRandomKeys) {
    // Typed text is filled up with zero bytes or cut to the wanted length.
    EXPECT_EQ(KeyEntryBuffer("abc", 8), (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 0}));
    EXPECT_EQ(KeyEntryBuffer("0123456789", 8), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7'}));
    std::optional<Bytes> random = RandomKeyBytes(100000);
    ASSERT_TRUE(random);
    ASSERT_EQ(random->size(), 100000U);
    // 255 must be absent while 254 is present, so the exclusion stops at exactly one value. An
    // even draw over the other 255 values gives each about 392 times in 100000 bytes, which makes
    // a chance absence of 254 negligible.
    EXPECT_EQ(std::count(random->begin(), random->end(), 255), 0);
    EXPECT_GT(std::count(random->begin(), random->end(), 254), 0);
    EXPECT_NE(RandomKeyBytes(56), RandomKeyBytes(56));
}

// A generator that plays a script: each step is a read's result (a byte count, filled with
// `fill`, or minus an errno); the last step repeats.
struct Step {
    int result;
    std::uint8_t fill = 0;
};
// Shared with ScriptedSource, which has to be a plain function and so cannot carry its own state.
// Set the script and zero the count before each use, and leave at least one step in the script.
std::vector<Step> script;
std::size_t reads = 0;

ssize_t ScriptedSource(void* buffer, std::size_t size, unsigned) {
    // The count goes on rising after the index stops at the last step. With three steps, reads 0
    // to 3 play steps 0, 1, 2 and 2.
    const Step& step = script[std::min(reads++, script.size() - 1)];
    if (step.result < 0) {
        errno = -step.result;
        return -1;
    }
    // A step may offer more than was asked for; {64, 7} answers a request for 8 bytes with 8
    // sevens.
    std::size_t n = std::min(size, static_cast<std::size_t>(step.result));
    std::memset(buffer, step.fill, n);
    return static_cast<ssize_t>(n);
}

TEST(KeyEntry, RandomKeyBytesRetriesALittleThenGivesUp) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        std::optional<Bytes> expected;
        std::size_t expectedReads; // 0: more than one, but bounded
    } const cases[] = {
        {"interrupted, busy, then answered",
         {{-EINTR}, {-EAGAIN}, {-EINTR}, {64, 7}},
         Bytes(8, 7),
         4},
        {"255 is never a key byte", {{64, 255}, {3, 1}, {64, 2}}, Bytes{1, 1, 1, 2, 2}, 3},
        {"short reads add up", {{2, 9}}, Bytes(8, 9), 4},
        {"no generator at all", {{-ENOSYS}}, std::nullopt, 1},
        {"a bad buffer", {{-EFAULT}}, std::nullopt, 1},
        {"interrupted for ever", {{-EINTR}}, std::nullopt, 0},
        {"busy for ever", {{-EAGAIN}}, std::nullopt, 0},
        {"answers with nothing", {{0}}, std::nullopt, 0},
        {"answers only with 255", {{64, 255}}, std::nullopt, 0},
        {"fails half-way", {{4, 3}, {-EIO}}, std::nullopt, 2},
    };
    // The call hands back the source it replaces, which is kept for restoring. The loop below uses
    // EXPECT and not ASSERT, since an early return would leave the script installed for later
    // tests.
    RandomSource system = SetRandomSource(ScriptedSource);
    for (const Case& c : cases) {
        script = c.script;
        reads = 0;
        // Where failure is expected there is no size to take, so 8 bytes are requested. The 255
        // case asks for 5: the first answer is dropped whole, the second gives three ones and the
        // third supplies the two bytes still needed.
        std::size_t n = c.expected ? c.expected->size() : 8;
        EXPECT_EQ(RandomKeyBytes(n), c.expected) << c.name;
        if (c.expectedReads) {
            EXPECT_EQ(reads, c.expectedReads) << c.name;
        } else {
            // The exact number of retries is left open; it must try again at least once and must
            // come to an end.
            EXPECT_GT(reads, 1U) << c.name;
            EXPECT_LT(reads, 10000U) << c.name;
        }
    }
    // Getting ScriptedSource back proves that it was still installed during the loop.
    EXPECT_EQ(SetRandomSource(system), ScriptedSource);
    EXPECT_TRUE(RandomKeyBytes(8));
}

TEST(CipherCode, FromTypeModeOrder) {
    // The third argument matters for type 2, where 0 gives EDE and 1 gives EEE; the second picks
    // ECB or CBC. An unknown type yields 0.
    EXPECT_EQ(CipherCodeFor(1, 0, 1), kCodeDesEcb);
    EXPECT_EQ(CipherCodeFor(1, 1, 0), kCodeDesCbc);
    EXPECT_EQ(CipherCodeFor(2, 0, 0), kCodeDes3EcbEde);
    EXPECT_EQ(CipherCodeFor(2, 1, 0), kCodeDes3CbcEde);
    EXPECT_EQ(CipherCodeFor(2, 0, 1), kCodeDes3EcbEee);
    EXPECT_EQ(CipherCodeFor(2, 1, 1), kCodeDes3CbcEee);
    EXPECT_EQ(CipherCodeFor(3, 1, 1), kCodeBfCbc);
    EXPECT_EQ(CipherCodeFor(0, 1, 1), 0);
}

} // namespace
} // namespace vaultine
