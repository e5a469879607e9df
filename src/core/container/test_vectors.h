#pragma once
// The drivers of the test-vector dialog: one fixed buffer of 1024 bytes (128 blocks) through the
// cipher of a key slot, read from and written back as hexadecimal text. Unlike the file drivers
// there is no count byte and no partial block: text shorter than the buffer is filled with zero
// bytes, longer text is cut, and the result is always the whole buffer as 2048 upper-case digits.
#include <cstddef>
#include <string>
#include <string_view>

namespace vaultine {

class Host;

inline constexpr std::size_t kTestVectorBytes = 1024;

// Cipher codes 1/2 DES ECB/CBC (16 key digits), 4/5 Triple-DES EDE ECB/CBC (32 digits, K1 K2),
// 6/7 Triple-DES EEE ECB/CBC (48 digits, K1 K2 K3); the CBC codes read 16 IV digits, the ECB
// codes ignore the IV. Direction 0 (kEncrypt) reads plainText and replaces cipherText with the
// result; direction 1 reads cipherText and replaces plainText. Digits are read as the file
// drivers read key text: other characters count as 0, missing ones as '0'. On failure the text
// to be written is left as it was; the failure is logged and shown with "des1024()".
bool des1024(Host& host, std::string& plainText, std::string& cipherText, std::string_view ivText,
             std::string_view keyText, int code, int direction);

// The same for Blowfish, codes 8 (ECB) and 9 (CBC), always keyed with 112 digits (56 bytes).
// Failures are shown with "bf1024()", not logged.
bool bf1024(Host& host, std::string& plainText, std::string& cipherText, std::string_view ivText,
            std::string_view keyText, int code, int direction);

} // namespace vaultine
