#pragma once
// Key files: a headerless run of 8-byte keys drawn from any data file with DES in CBC mode, so
// that people can agree on a key by its number.
#include "core/crypto/secret_string.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

class Host;

inline constexpr std::uint64_t kMaxKeyFileKeys = 100000000;
inline constexpr std::size_t kKeyFileDataLimit = 32768;

// Whether an existing key file may be replaced (the caller asked the user). A read-only one never
// is: its owner marked it as one to keep.
enum class KeyFileTarget { New, Replace };

// Writes `count` keys: c_k = E(x_k XOR c_(k-1)), c_0 = IV, where x_k runs over the 8-byte blocks
// of the data file's first bytes (at most 32 KiB), each replaced by its key, over and over.
// The key text must not be empty; an empty IV text is replaced by random bytes. The keys take
// the target's name only when complete. `progress` gets the count every 1000 keys; the abort
// request is checked there too (an abort ends with 2581 and no message; the keys written so far
// become the key file only where no file had that name, an existing one stays as it was). An
// empty data path means the program's own file. Failures are shown and logged.
bool CreateKeyFile(Host& host, std::string_view keyFile, std::string_view dataFile,
                   std::string_view keyText, std::string_view ivText, std::uint64_t count,
                   KeyFileTarget target, const std::function<void(std::uint64_t)>& progress = {});

// Key k (from 1) of length n as 2n upper-case hex digits; nothing without a message (and the
// last-error number 0) when the file holds fewer than k * n bytes. Anything but a regular file is
// refused with a message (reading a pipe or a device would wait or never end).
std::optional<SecretString> GetKeyFilePassword(Host& host, std::string_view keyFile,
                                               std::uint64_t k, std::size_t n);

// How many keys of length n the file holds.
std::uint64_t KeyFileKeyCount(std::string_view keyFile, std::size_t n);

// The file's RIPEMD-160 digest as 40 upper-case hex digits; nothing when it cannot be opened.
std::optional<std::string> KeyFileDigestText(std::string_view keyFile);

} // namespace vaultine
