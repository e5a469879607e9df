/*
 * Derives the login key from a password, checks it and keeps the stored keys protected under it. A
 * password becomes 64 hex digits, from which LoginCheckValue computes the value the store holds in
 * place of the password; IsLoginKey compares the two. ReprotectStoredKeys moves the stored keys
 * from one login key to another, StoreKey replaces a single one and LogStoredKeys writes the
 * stored texts to a log. The value names come from the settings schema by position, so its order
 * must match the stored order.
 */
#include "core/config/login_key.h"

#include "core/config/key_set.h"
#include "core/config/registry_store.h"
#include "core/config/settings.h"
#include "core/config/settings_schema.h"
#include "core/crypto/des.h"
#include "core/crypto/des3.h"
#include "core/crypto/ripemd160.h"
#include "core/io/failure.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/log/file_log.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <cctype>
#include <cstring>
#include <string.h>

namespace vaultine {

namespace {

constexpr const char* kLoginKeyValue = "Login Key";

// The value names of the stored keys, in stored order (the schema's order of "Passwords").
std::string_view StoredKeyName(int storedKey) {
    // The index is not checked here; callers pass 0 to kStoredKeyCount - 1.
    auto fields = SectionFields(kSectionPasswords);
    return fields[5 + storedKey].valueName; // after the four rules and "Login Key"
}

std::string TextOf(const RegData& data) {
    std::string s(data.bytes.begin(), data.bytes.end());
    // Cuts at the first zero byte, so a terminator stored with the text does not upset the length
    // checks in UnprotectKey.
    s.resize(::strnlen(s.c_str(), s.size()));
    return s;
}

} // namespace

// Bytes past the maximum are dropped and shorter passwords zero-filled: "AB" becomes 4142 followed
// by 60 zeros. Passwords that agree in their first 32 bytes therefore give the same login key.
SecretString LoginKeyText(std::string_view password) {
    SecretBytes bytes(kMaxPasswordLength);
    if (!password.empty())
        std::memcpy(bytes.data(), password.data(), std::min(password.size(), kMaxPasswordLength));
    return SecretString::Hex(bytes.bytes());
}

// The result is a plain string that does not wipe itself, so the caller has to pass it to
// ClearSecret.
std::string LoginKeyFromPassword(std::string_view password) {
    return std::string(LoginKeyText(password).view());
}

// The first 16 digest bytes serve both as the two DES keys and as the text enciphered under them,
// giving 32 hex digits. Changing any step here would make the check values already stored fail to
// match.
std::optional<std::string> LoginCheckValue(std::string_view loginKey) {
    if (loginKey.size() != 64 || !IsHexText(loginKey))
        return std::nullopt;
    std::uint8_t bytes[32];
    HexToBytes(loginKey, bytes);
    Ripemd160Digest digest = ripemd160(bytes, sizeof bytes);
    DesSchedule k1{}, k2{};
    des_set_key(digest.data(), k1);
    des_set_key(digest.data() + 8, k2);
    std::uint8_t check[16];
    des3_ede_encrypt_block(digest.data(), check, k1, k2);
    des3_ede_encrypt_block(digest.data() + 8, check + 8, k1, k2);
    std::string text = BytesToHex(check);
    ClearSecret(bytes);
    ClearSecret(digest);
    explicit_bzero(&k1, sizeof k1);
    explicit_bzero(&k2, sizeof k2);
    return text;
}

bool IsLoginKey(std::string_view loginKey, std::string_view storedCheckValue) {
    std::optional<std::string> check = LoginCheckValue(loginKey);
    // The comparison is case-sensitive, and a malformed login key gives false.
    return check && *check == storedCheckValue;
}

// Returns 0 or the string number of the first rule broken, length before non-letters. Counting is
// by bytes within the first 32, and whatever is not A-Z or a-z is a non-letter: "abc1!" has two,
// and a two-byte UTF-8 letter adds two.
int CheckPasswordRules(std::string_view password, const PasswordRules& rules) {
    std::string_view counted = password.substr(0, std::min(password.size(), kMaxPasswordLength));
    if (rules.needsMinLen && counted.size() < rules.minKeyLen)
        return text::kErrKeyLengthRange;
    if (rules.needsSpecialChars) {
        std::size_t nonLetters = 0;
        for (char c : counted)
            nonLetters += !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        if (nonLetters < rules.minSpecialChars)
            return text::kErrKeyNonAlpha;
    }
    return 0;
}

std::string PasswordRuleMessage(std::string_view handler, std::string_view password,
                                const PasswordRules& rules) {
    const int rule = CheckPasswordRules(password, rules);
    if (rule == 0)
        return {};
    // The length message takes two numbers, minimum and maximum; the other takes the required
    // count of non-letters.
    if (rule == text::kErrKeyLengthRange)
        return FormatFailure(
            handler, rule,
            {static_cast<int>(rules.minKeyLen), static_cast<int>(kMaxPasswordLength)});
    return FormatFailure(handler, rule, {static_cast<int>(rules.minSpecialChars)});
}

// The old login key must have been confirmed beforehand. A wrong one of the right form would
// decipher to wrong digits, which would then be stored under the new key and the real keys lost.
bool ReprotectStoredKeys(Host& host, std::string_view oldLoginKey, std::string_view newLoginKey) {
    std::optional<std::string> check = LoginCheckValue(newLoginKey);
    if (!check)
        return false;
    RegKey key;
    if (!CreateRegKey(host, key, RegRoot::App, kSectionPasswords))
        return false;
    // Compute every new value first; write them only when all succeeded.
    std::vector<std::pair<std::string_view, RegData>> updates;
    for (int i = 0; i < kStoredKeyCount; ++i) {
        const SettingField* field = FindSetting(kSectionPasswords, StoredKeyName(i));
        RegData stored;
        // Any failure in this loop returns before the first SetRegValue, so no new value has been
        // set by then.
        if (!QueryRegValue(host, key, field->valueName, kRegSz, field->size, stored)) {
            key.open = false;
            return false;
        }
        std::uint8_t code = CodeOfStoredKey(i);
        std::string entryText = TextOf(stored);
        std::optional<std::string> plain = UnprotectKey(oldLoginKey, entryText, code);
        // An empty stored key passes through both steps as empty text and stays empty.
        std::optional<std::string> renewed =
            plain ? ProtectKey(newLoginKey, *plain, code) : std::nullopt;
        if (plain)
            ClearSecret(*plain);
        if (!renewed) {
            key.open = false;
            return false;
        }
        updates.emplace_back(field->valueName, RegString(*renewed));
    }
    for (auto& [name, data] : updates)
        SetRegValue(host, key, name, data);
    // The new check value goes in with the renewed keys, because the check value and the keys must
    // belong to the same login key.
    SetRegValue(host, key, kLoginKeyValue, RegString(*check));
    return CloseRegKey(host, key);
}

bool StoreKey(Host& host, std::string_view entry, std::string_view loginKey, std::uint8_t code,
              PasswordSettings& current) {
    // The IV has no stored slot, so there is nothing to save and the call succeeds.
    if (code == kCodeIv) {
        SetLastErrorNumber(0);
        return true;
    }
    int slot = -1;
    for (int i = 0; i < kStoredKeyCount; ++i)
        if (CodeOfStoredKey(i) == code)
            slot = i;
    if (slot < 0)
        return false;
    const SettingField* field = FindSetting(kSectionPasswords, StoredKeyName(slot));
    RegKey key;
    if (!OpenRegKey(host, key, kSectionPasswords))
        return false;
    RegData existing;
    // The value read is not used further; the query makes the save depend on the entry being
    // readable.
    if (!QueryRegValue(host, key, field->valueName, kRegSz, field->size, existing))
        return false;
    // The entry must be empty or hex digits of exactly the length for its code, otherwise nothing
    // is saved.
    std::optional<std::string> protectedText = ProtectKey(loginKey, entry, code);
    if (!protectedText)
        return false;
    if (!SaveRegValue(host, RegRoot::App, kSectionPasswords, field->valueName,
                      RegString(*protectedText)))
        return false;
    // Memory holds the entry unprotected, unlike the store, and is updated after the save so that
    // a failed save leaves the old key in use.
    current.keys[slot] = std::string(entry);
    SetLastErrorNumber(0);
    return true;
}

bool LogStoredKeys(Host& host, FileLog* log) {
    RegKey key;
    if (!OpenRegKey(host, key, kSectionPasswords))
        return false;
    std::vector<std::string_view> names = {kLoginKeyValue};
    for (int i = 0; i < kStoredKeyCount; ++i)
        names.push_back(StoredKeyName(i));
    // Values are logged as they are stored, the check value first and then the keys in protected
    // form. A failed query stops the loop, and lines added before it are not taken back.
    for (std::string_view name : names) {
        const SettingField* field = FindSetting(kSectionPasswords, name);
        RegData data;
        if (!QueryRegValue(host, key, name, kRegSz, field->size, data))
            return false;
        AddMsgToLog(host, log, text::FormatString(text::kStrNameValue, {name, TextOf(data)}));
    }
    SetLastErrorNumber(0);
    return true;
}

} // namespace vaultine
