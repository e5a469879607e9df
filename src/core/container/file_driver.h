#pragma once
// The file drivers: one file through a cipher into another, as an encrypted stream. They run on a
// job's worker, check the abort request once per 16 KiB load, and hand back the plaintext count
// and CRC-32 that the container stores and checks.
#include "core/crypto/cipher_stream.h"
#include "core/crypto/cipher_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vaultine {

class Host;

enum CipherDirection : int { kEncrypt = 0, kDecrypt = 1 };

// A key and IV read from hexadecimal text for one run of a cipher: `keyBytes` bytes of key, the
// IV only in CBC. Both are wiped when it ends.
struct KeyMaterial {
    static constexpr std::size_t kMaxKeyBytes = 56; // Blowfish's
    std::array<std::uint8_t, kMaxKeyBytes> key{};
    std::array<std::uint8_t, 8> iv{};
    KeyMaterial(std::string_view keyText, std::size_t keyBytes, std::string_view ivText, bool cbc);
    ~KeyMaterial();
    KeyMaterial(const KeyMaterial&) = delete;
    KeyMaterial& operator=(const KeyMaterial&) = delete;
};

// DES type 1, Triple-DES type 2 (order 0 EDE, 1 EEE), and the decrypt-only legacy types 4, 5, 6.
// Keys and IV are hexadecimal text; the IV is read only in CBC mode. Failures are logged and
// shown with "des()".
bool des(Host& host, std::string_view input, std::string_view output, std::string_view keyText,
         std::string_view ivText, int type, int mode, int order, int direction,
         RunRecord* record = nullptr);

// Blowfish with a 56-byte key (112 digits). Failures are shown with "bf()", not logged.
bool bf(Host& host, std::string_view input, std::string_view output, std::string_view keyText,
        std::string_view ivText, int mode, int direction, RunRecord* record = nullptr);

// The common run behind both: `name` is the caption, `log` whether failures are logged.
bool RunCipherFile(Host& host, const char* name, bool log, std::string_view input,
                   std::string_view output, BlockCipher& cipher, int direction, RunRecord* record);

} // namespace vaultine
