/*
 * Carries one buffer of hexadecimal text through the cipher a numeric code selects. Both entry
 * points resolve the code to a cipher row, each accepting only its own family, and hand the row or
 * null to a shared routine; they differ there only in the name and log policy of failures. The
 * routine writes its output string last, so a failure it reports leaves both strings as they were.
 */
#include "core/container/test_vectors.h"

#include "core/config/key_set.h"
#include "core/container/file_driver.h"
#include "core/crypto/block_cipher.h"
#include "core/crypto/cipher_table.h"
#include "core/host/report.h"
#include "core/io/hex_text.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <new>
#include <span>
#include <vector>

namespace vaultine {
namespace {

// The row of a slot whose cipher the driver runs: Blowfish for bf1024, the DES kinds for des1024.
const CipherRow* SlotRow(int code, bool blowfish) {
    // The sign is tested before the cast, because -1 would otherwise be looked up as 4294967295.
    const CipherRow* row = code > 0 ? FindCipherBySlot(static_cast<std::uint32_t>(code)) : nullptr;
    // A row of the other family counts as no row: code 8 is a Blowfish slot, so des1024 gets null
    // for it and reports a bad code.
    return row && (row->kind == CipherKind::Blowfish) == blowfish ? row : nullptr;
}

bool RunTestVector(Host& host, const char* name, LogPolicy policy, const CipherRow* row,
                   std::string& plainText, std::string& cipherText, std::string_view ivText,
                   std::string_view keyText, int code, int direction) {
    if (!row)
        return ReportFailure(host, name, policy, text::kErrTestVectorCode, {code});
    const bool cbc = row->mode == kModeCbc;
    const KeyMaterial m(keyText, row->keyBytes, ivText, cbc);
    BlockCipher cipher(*row->kind, cbc, m.key.data(), m.iv.data());

    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(kTestVectorBytes);
    } catch (const std::bad_alloc&) {
        return ReportFailure(
            host, name, policy, text::kErrGlobalAlloc,
            {static_cast<unsigned long>(kTestVectorBytes), static_cast<long>(ENOMEM)});
    }
    // Any direction other than kEncrypt decrypts; no value is refused.
    const bool encrypt = direction == kEncrypt;
    HexToBytes(encrypt ? plainText : cipherText, buffer);
    if (encrypt)
        cipher.Encrypt(buffer.data(), buffer.size());
    else
        cipher.Decrypt(buffer.data(), buffer.size());
    (encrypt ? cipherText : plainText) = BytesToHex(buffer);
    // After a decryption the buffer still holds the plain bytes, so it is wiped once the text is
    // made.
    ClearSecret(buffer);
    SetLastErrorNumber(0);
    return true;
}

} // namespace

bool des1024(Host& host, std::string& plainText, std::string& cipherText, std::string_view ivText,
             std::string_view keyText, int code, int direction) {
    return RunTestVector(host, "des1024", LogPolicy::Log, SlotRow(code, false), plainText,
                         cipherText, ivText, keyText, code, direction);
}

bool bf1024(Host& host, std::string& plainText, std::string& cipherText, std::string_view ivText,
            std::string_view keyText, int code, int direction) {
    return RunTestVector(host, "bf1024", LogPolicy::ShowOnly, SlotRow(code, true), plainText,
                         cipherText, ivText, keyText, code, direction);
}

} // namespace vaultine
