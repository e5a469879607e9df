/*
 * Runs one buffer of fixed size through a DES or Blowfish cipher, with text, key and IV given in
 * hexadecimal. Each public function turns its code into a cipher and a mode and leaves the rest to
 * RunTestVector. The direction decides which of the two text strings is read and which is
 * overwritten with the result. An unknown code or a failed allocation ends in ReportFailure and
 * leaves both strings as they were.
 */
#include "core/crypto/test_vectors.h"

#include "core/app/last_error.h"
#include "core/app/report.h"
#include "core/crypto/block_cipher.h"
#include "core/crypto/file_driver.h"
#include "core/crypto/key_set.h"
#include "core/io/hex_text.h"
#include "core/text/string_ids.h"

#include <array>
#include <cerrno>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace vaultine {
namespace {

struct Slot {
    CipherKind kind;
    bool cbc;
};

// A code outside this switch gives no slot, which RunTestVector reports as kErrTestVectorCode.
std::optional<Slot> DesSlot(int code) {
    switch (code) {
    case kCodeDesEcb:
        return Slot{CipherKind::Des, false};
    case kCodeDesCbc:
        return Slot{CipherKind::Des, true};
    case kCodeDes3EcbEde:
        return Slot{CipherKind::TripleDesEde, false};
    case kCodeDes3CbcEde:
        return Slot{CipherKind::TripleDesEde, true};
    case kCodeDes3EcbEee:
        return Slot{CipherKind::TripleDesEee, false};
    case kCodeDes3CbcEee:
        return Slot{CipherKind::TripleDesEee, true};
    default:
        return std::nullopt;
    }
}

std::optional<Slot> BlowfishSlot(int code) {
    switch (code) {
    case kCodeBfEcb:
        return Slot{CipherKind::Blowfish, false};
    case kCodeBfCbc:
        return Slot{CipherKind::Blowfish, true};
    default:
        return std::nullopt;
    }
}

// Holds the longest key, Blowfish's 56 bytes. The destructor clears it on every way out of
// RunTestVector after this point, a failed allocation included.
struct KeyMaterial {
    std::array<std::uint8_t, 56> key{};
    std::array<std::uint8_t, 8> iv{};
    ~KeyMaterial() {
        ClearSecret(key);
        ClearSecret(iv);
    }
};

bool RunTestVector(Host& host, const char* name, LogPolicy policy, std::optional<Slot> slot,
                   std::string& plainText, std::string& cipherText, std::string_view ivText,
                   std::string_view keyText, int code, int direction) {
    if (!slot)
        return ReportFailure(host, name, policy, text::kErrTestVectorCode, {code});
    KeyMaterial m;
    // Fills only the length this cipher takes; the rest of the array stays zero. The IV likewise
    // stays zero in ECB mode.
    HexToBytes(keyText, std::span(m.key.data(), BlockCipher::KeyBytes(slot->kind)));
    if (slot->cbc)
        HexToBytes(ivText, m.iv);
    BlockCipher cipher(slot->kind, slot->cbc, m.key.data(), m.iv.data());

    std::vector<std::uint8_t> buffer;
    try {
        // This constant, not the length of the given text, sets how many bytes are processed.
        buffer.resize(kTestVectorBytes);
    } catch (const std::bad_alloc&) {
        return ReportFailure(
            host, name, policy, text::kErrGlobalAlloc,
            {static_cast<unsigned long>(kTestVectorBytes), static_cast<long>(ENOMEM)});
    }
    // Any value other than kEncrypt decrypts; none is refused.
    const bool encrypt = direction == kEncrypt;
    HexToBytes(encrypt ? plainText : cipherText, buffer);
    if (encrypt)
        cipher.Encrypt(buffer.data(), buffer.size());
    else
        cipher.Decrypt(buffer.data(), buffer.size());
    (encrypt ? cipherText : plainText) = BytesToHex(buffer);
    // After decrypting, the buffer holds plain text, so it is cleared before the vector frees its
    // memory.
    ClearSecret(buffer);
    SetLastErrorNumber(0);
    return true;
}

} // namespace

bool des1024(Host& host, std::string& plainText, std::string& cipherText, std::string_view ivText,
             std::string_view keyText, int code, int direction) {
    return RunTestVector(host, "des1024", LogPolicy::Log, DesSlot(code), plainText, cipherText,
                         ivText, keyText, code, direction);
}

// Works as des1024 does, but reports failures under ShowOnly instead of Log.
bool bf1024(Host& host, std::string& plainText, std::string& cipherText, std::string_view ivText,
            std::string_view keyText, int code, int direction) {
    return RunTestVector(host, "bf1024", LogPolicy::ShowOnly, BlowfishSlot(code), plainText,
                         cipherText, ivText, keyText, code, direction);
}

} // namespace vaultine
