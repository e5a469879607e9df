#pragma once
// The login password: its 32-byte login key (held as 64 hexadecimal digits), the check value
// stored as "Login Key", the password rules, and re-protecting every stored key under a new
// login key.
#include "core/crypto/secret_string.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

class Host;
struct PasswordSettings;
struct FileLog;

inline constexpr std::size_t kMaxPasswordLength = 32;

// The first 32 characters of the password as bytes, zero bytes up to 32, as 64 hex digits.
std::string LoginKeyFromPassword(std::string_view password);
// The same as text that wipes itself.
SecretString LoginKeyText(std::string_view password);

// The 32-digit check value of a login key; nothing when it is not 64 hex digits.
std::optional<std::string> LoginCheckValue(std::string_view loginKey);

// True when the login key's check value equals the stored one.
bool IsLoginKey(std::string_view loginKey, std::string_view storedCheckValue);

// The rules a new password must meet; 0 when it does, else the number of the message to show
// (2568 too short, 2572 too few non-letters). The message's numbers follow in `detailA/B`.
struct PasswordRules {
    bool needsMinLen = false;
    std::uint32_t minKeyLen = 0;
    bool needsSpecialChars = false;
    std::uint32_t minSpecialChars = 0;
};
int CheckPasswordRules(std::string_view password, const PasswordRules& rules);
// The message a password that breaks a rule gets, filled for the handler `handler` ("OnOK");
// empty when it meets the rules.
std::string PasswordRuleMessage(std::string_view handler, std::string_view password,
                                const PasswordRules& rules);

// Re-protects every stored key of "Passwords" from `oldLoginKey` under `newLoginKey` and writes
// the new check value, all in one flush: every new value is computed before anything is written,
// so a failure leaves the whole section under the old key. Reports through the store.
bool ReprotectStoredKeys(Host& host, std::string_view oldLoginKey, std::string_view newLoginKey);

// Stores one key (codes 1, 2, 4 to 9) protected under the login key; code 3 stores nothing.
bool StoreKey(Host& host, std::string_view entry, std::string_view loginKey, std::uint8_t code,
              PasswordSettings& current);

// Writes "name = value" for the login check value and every stored key, as stored (never a
// usable key); stops at the first value it cannot read.
bool LogStoredKeys(Host& host, FileLog* log);

} // namespace vaultine
