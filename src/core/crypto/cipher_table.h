#pragma once
// Every cipher the program knows, one row per encryption type, mode and order: its key, key slot,
// block cipher and texts. Settings, headers, drivers, lists and run lines all read this table.
#include "core/crypto/cipher_kinds.h"
#include "core/crypto/secret_bytes.h"
#include "core/text/string_ids.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

namespace vaultine {

// Encryption type codes: "Encryption Type" and the entry header's byte.
enum EncryptionType : std::uint8_t {
    kEncNone = 0,
    kEncDes = 1,
    kEncTripleDes = 2,
    kEncBlowfish = 3,
    kEncLegacyDes1 = 4,
    kEncLegacyDes2 = 5,
    kEncLegacyDes3 = 6,
    kEncLegacyXor = 7,
};

// "Encryption Mode" and "Encryption Order" codes.
enum CipherMode : int { kModeEcb = 0, kModeCbc = 1 };
enum CipherOrder : int { kOrderEde = 0, kOrderEee = 1 };

// Key slots: 1 DES ECB, 2 DES CBC, 3 an initialisation vector, 4/5 Triple-DES ECB/CBC EDE,
// 6/7 Triple-DES ECB/CBC EEE, 8/9 Blowfish ECB/CBC.
enum CipherCode : std::uint8_t {
    kCodeDesEcb = 1,
    kCodeDesCbc = 2,
    kCodeIv = 3,
    kCodeDes3EcbEde = 4,
    kCodeDes3CbcEde = 5,
    kCodeDes3EcbEee = 6,
    kCodeDes3CbcEee = 7,
    kCodeBfEcb = 8,
    kCodeBfCbc = 9,
};

inline constexpr std::size_t kIvBytes = 8;

// The stored keys, in their stored order: the settings value that holds each and its key slot.
// Each cipher keeps one per mode and order; an IV is stored with the keys of its cipher.
struct StoredKeyRow {
    const char* valueName;
    std::uint8_t code;
};
inline constexpr StoredKeyRow kStoredKeys[] = {
    {"DES  ECB", kCodeDesEcb},
    {"DES  CBC", kCodeDesCbc},
    {"DES  IV", kCodeIv},
    {"DES3 ECB EDE", kCodeDes3EcbEde},
    {"DES3 CBC EDE", kCodeDes3CbcEde},
    {"DES3 ECB EEE", kCodeDes3EcbEee},
    {"DES3 CBC EEE", kCodeDes3CbcEee},
    {"BF   IV", kCodeIv},
    {"BF   ECB", kCodeBfEcb},
    {"BF   CBC", kCodeBfCbc},
};
// A row's mode or order that any stored value matches.
inline constexpr std::uint8_t kAnyCode = 0xFF;

struct CipherRow {
    std::uint8_t type;  // EncryptionType
    std::uint8_t mode;  // CipherMode or kAnyCode
    std::uint8_t order; // CipherOrder or kAnyCode
    std::uint8_t slot;  // CipherCode of its key; 0 when it has no slot
    std::uint8_t keyBytes;
    std::optional<CipherKind> kind; // nothing when no cipher runs
    bool writable;                  // new containers may use it; the predecessor's types only read
    int listText;                   // the list view's column; 0 shows nothing
    int encryptMessage;             // "Encrypting %s using ..."; 0 for none
    int decryptMessage;             // "Decrypting %s using ..."
    int encryptLine;                // " Encryption: ..." of the run page
    int decryptLine;                // " Decryption: ..."
};

// First match wins, so a type's exact rows come before its catch-all row.
// clang-format off
inline constexpr CipherRow kCipherTable[] = {
    {kEncNone, kAnyCode, kAnyCode, 0, 0, std::nullopt, true, text::kStrListNoEncryption, 0, 0, text::kStrLineEncNone, text::kStrLineDecNone},
    {kEncDes, kModeEcb, kAnyCode, kCodeDesEcb, 8, CipherKind::Des, true, text::kStrListDesEcb, text::kStrEncDesIEcb, text::kStrDecDesIEcb, text::kStrLineEncDesIEcb, text::kStrLineDecDesIEcb},
    {kEncDes, kModeCbc, kAnyCode, kCodeDesCbc, 8, CipherKind::Des, true, text::kStrListDesCbc, text::kStrEncDesICbc, text::kStrDecDesICbc, text::kStrLineEncDesICbc, text::kStrLineDecDesICbc},
    {kEncTripleDes, kModeEcb, kOrderEde, kCodeDes3EcbEde, 16, CipherKind::TripleDesEde, true, text::kStrListDes3Ecb, text::kStrEncDesIIIEcbEde, text::kStrDecDesIIIEcbEde, text::kStrLineEncDesIIIEcbEde, text::kStrLineDecDesIIIEcbEde},
    {kEncTripleDes, kModeCbc, kOrderEde, kCodeDes3CbcEde, 16, CipherKind::TripleDesEde, true, text::kStrListDes3Cbc, text::kStrEncDesIIICbcEde, text::kStrDecDesIIICbcEde, text::kStrLineEncDesIIICbcEde, text::kStrLineDecDesIIICbcEde},
    {kEncTripleDes, kModeEcb, kOrderEee, kCodeDes3EcbEee, 24, CipherKind::TripleDesEee, true, text::kStrListDes3Ecb, text::kStrEncDesIIIEcbEee, text::kStrDecDesIIIEcbEee, text::kStrLineEncDesIIIEcbEee, text::kStrLineDecDesIIIEcbEee},
    {kEncTripleDes, kModeCbc, kOrderEee, kCodeDes3CbcEee, 24, CipherKind::TripleDesEee, true, text::kStrListDes3Cbc, text::kStrEncDesIIICbcEee, text::kStrDecDesIIICbcEee, text::kStrLineEncDesIIICbcEee, text::kStrLineDecDesIIICbcEee},
    {kEncBlowfish, kModeEcb, kAnyCode, kCodeBfEcb, 56, CipherKind::Blowfish, true, text::kStrListBfEcb, text::kStrEncBlowFishEcb, text::kStrDecBlowFishEcb, text::kStrLineEncBlowFishEcb, text::kStrLineDecBlowFishEcb},
    {kEncBlowfish, kModeCbc, kAnyCode, kCodeBfCbc, 56, CipherKind::Blowfish, true, text::kStrListBfCbc, text::kStrEncBlowFishCbc, text::kStrDecBlowFishCbc, text::kStrLineEncBlowFishCbc, text::kStrLineDecBlowFishCbc},
    // The predecessor's ciphers run in ECB whatever the mode byte says; the list still shows it.
    {kEncLegacyDes1, kModeEcb, kAnyCode, 0, 8, CipherKind::LegacyDes1, false, text::kStrListDesEcb, 0, text::kStrDecVlxDesI, 0, text::kStrLineDecVlxDesI},
    {kEncLegacyDes1, kModeCbc, kAnyCode, 0, 8, CipherKind::LegacyDes1, false, text::kStrListDesCbc, 0, text::kStrDecVlxDesI, 0, text::kStrLineDecVlxDesI},
    {kEncLegacyDes1, kAnyCode, kAnyCode, 0, 8, CipherKind::LegacyDes1, false, 0, 0, text::kStrDecVlxDesI, 0, text::kStrLineDecVlxDesI},
    {kEncLegacyDes2, kModeEcb, kAnyCode, 0, 16, CipherKind::LegacyDes2, false, text::kStrListDes2Ecb, 0, text::kStrDecVlxDesII, 0, text::kStrLineDecVlxDesII},
    {kEncLegacyDes2, kAnyCode, kAnyCode, 0, 16, CipherKind::LegacyDes2, false, 0, 0, text::kStrDecVlxDesII, 0, text::kStrLineDecVlxDesII},
    {kEncLegacyDes3, kModeEcb, kAnyCode, 0, 24, CipherKind::LegacyDes3, false, text::kStrListDes3Ecb, 0, text::kStrDecVlxDesIII, 0, text::kStrLineDecVlxDesIII},
    {kEncLegacyDes3, kModeCbc, kAnyCode, 0, 24, CipherKind::LegacyDes3, false, text::kStrListDes3Cbc, 0, text::kStrDecVlxDesIII, 0, text::kStrLineDecVlxDesIII},
    {kEncLegacyDes3, kAnyCode, kAnyCode, 0, 24, CipherKind::LegacyDes3, false, 0, 0, text::kStrDecVlxDesIII, 0, text::kStrLineDecVlxDesIII},
    // Listed only: this program never decodes the predecessor's XOR entries.
    {kEncLegacyXor, kModeEcb, kAnyCode, 0, 0, std::nullopt, false, text::kStrListXor, 0, 0, 0, 0},
};
// clang-format on

// The command-line tool's names of the encryption types it writes, the modes and the orders, each
// at its code.
inline constexpr const char* kEncryptionTypeNames[] = {"none", "des", "3des", "blowfish"};
inline constexpr const char* kCipherModeNames[] = {"ecb", "cbc"};
inline constexpr const char* kCipherOrderNames[] = {"ede", "eee"};
static_assert(std::size(kEncryptionTypeNames) == kEncBlowfish + 1);
static_assert(std::size(kCipherModeNames) == kModeCbc + 1);
static_assert(std::size(kCipherOrderNames) == kOrderEee + 1);

// Every row that runs a cipher takes that cipher's key, and none takes more than a key holds.
constexpr bool RowsTakeTheirCiphersKeys() {
    for (const CipherRow& row : kCipherTable)
        if (row.kind ? row.keyBytes != KeyBytesOf(*row.kind) || row.keyBytes > kMaxKeyBytes
                     : row.keyBytes != 0)
            return false;
    return true;
}
static_assert(RowsTakeTheirCiphersKeys());

// The row of a stored type, mode and order; null for a combination no row takes.
// (The lookups work on row numbers: a compiler checking pointers, as the sanitizers do, cannot
// compare a row's address with null while compiling.)
inline constexpr std::size_t kNoCipherRow = std::size(kCipherTable);

constexpr std::size_t FindCipherRow(std::uint32_t type, std::uint32_t mode, std::uint32_t order) {
    for (std::size_t i = 0; i < std::size(kCipherTable); ++i) {
        const CipherRow& row = kCipherTable[i];
        if (row.type == type && (row.mode == kAnyCode || row.mode == mode) &&
            (row.order == kAnyCode || row.order == order))
            return i;
    }
    return kNoCipherRow;
}

constexpr const CipherRow* FindCipher(std::uint32_t type, std::uint32_t mode, std::uint32_t order) {
    const std::size_t i = FindCipherRow(type, mode, order);
    return i == kNoCipherRow ? nullptr : &kCipherTable[i];
}

// The same with any nonzero mode read as CBC and any nonzero order as EEE, as the status
// messages and run lines read the settings.
constexpr const CipherRow* FindCipherNonzero(std::uint32_t type, std::uint32_t mode,
                                             std::uint32_t order) {
    return FindCipher(type, mode ? kModeCbc : kModeEcb, order ? kOrderEee : kOrderEde);
}

// The row of a key slot; null for the IV slot and unknown codes.
constexpr std::size_t FindCipherRowBySlot(std::uint32_t slot) {
    for (std::size_t i = 0; i < std::size(kCipherTable); ++i)
        if (kCipherTable[i].slot != 0 && kCipherTable[i].slot == slot)
            return i;
    return kNoCipherRow;
}

constexpr const CipherRow* FindCipherBySlot(std::uint32_t slot) {
    const std::size_t i = FindCipherRowBySlot(slot);
    return i == kNoCipherRow ? nullptr : &kCipherTable[i];
}

// The slot of "Encryption Type" (1 DES, 2 Triple-DES, 3 Blowfish), mode and order; 0 for none.
constexpr std::uint8_t CipherCodeFor(std::uint32_t type, std::uint32_t mode, std::uint32_t order) {
    const std::size_t i = FindCipherRow(type, mode, order);
    return i == kNoCipherRow ? 0 : kCipherTable[i].slot;
}

// Key bytes of a slot (8, 16, 24 or 56); 0 for an unknown code.
constexpr std::size_t KeyBytesForCode(std::uint8_t code) {
    if (code == kCodeIv)
        return kIvBytes;
    const std::size_t i = FindCipherRowBySlot(code);
    return i == kNoCipherRow ? 0 : kCipherTable[i].keyBytes;
}

// The stored key's text width in the settings: its hexadecimal digits and the terminating zero.
constexpr std::size_t StoredKeyTextWidth(std::size_t storedKey) {
    return 2 * KeyBytesForCode(kStoredKeys[storedKey].code) + 1;
}

// Every slot a row has is stored once.
constexpr bool EverySlotIsStored() {
    for (const CipherRow& row : kCipherTable) {
        std::size_t stored = 0;
        for (const StoredKeyRow& key : kStoredKeys)
            stored += row.slot != 0 && key.code == row.slot;
        if (row.slot != 0 && stored != 1)
            return false;
    }
    return true;
}
static_assert(EverySlotIsStored());

// The longest key any row of a type takes, for a key asked before the order is known.
constexpr std::size_t LongestKeyBytes(std::uint32_t type) {
    std::size_t longest = 0;
    for (const CipherRow& row : kCipherTable)
        if (row.type == type && row.keyBytes > longest)
            longest = row.keyBytes;
    return longest;
}

// Whether new containers may be written with the type (0 to 3).
constexpr bool IsWritableType(std::uint32_t type) {
    for (const CipherRow& row : kCipherTable)
        if (row.type == type && row.writable)
            return true;
    return false;
}

// Whether the type runs one of this program's own ciphers, whose entries carry a check value.
constexpr bool IsOwnCipherType(std::uint32_t type) {
    for (const CipherRow& row : kCipherTable)
        if (row.type == type && row.writable && row.kind)
            return true;
    return false;
}

// Whether entries of the type can be decoded: no encryption, or a row with a cipher (0 to 6).
constexpr bool IsDecodableType(std::uint32_t type) {
    for (const CipherRow& row : kCipherTable)
        if (row.type == type && (row.kind || row.type == kEncNone))
            return true;
    return false;
}

// The driver named in failures of a type's cipher stage: "bf" for Blowfish, else "des".
constexpr const char* DriverNameOf(std::uint32_t type) {
    for (const CipherRow& row : kCipherTable)
        if (row.type == type && row.kind == CipherKind::Blowfish)
            return "bf";
    return "des";
}

// Whether the order is a choice of the type (Triple-DES's EDE or EEE).
constexpr bool TypeHasOrder(std::uint32_t type) {
    for (const CipherRow& row : kCipherTable)
        if (row.type == type && row.order != kAnyCode)
            return true;
    return false;
}

// The types new containers may be enciphered with, in the order the windows offer them, with
// their menu titles; each one's modes and orders are its rows.
struct CipherTypeRow {
    std::uint8_t type;
    int menuText;
};
inline constexpr CipherTypeRow kCipherTypes[] = {
    {kEncDes, text::kStrMenuDesI},
    {kEncTripleDes, text::kStrMenuDesIII},
    {kEncBlowfish, text::kStrMenuBlowFish},
};

constexpr bool EveryCipherTypeIsOffered() {
    for (const CipherRow& row : kCipherTable) {
        if (!row.writable || !row.kind)
            continue;
        bool offered = false;
        for (const CipherTypeRow& type : kCipherTypes)
            offered = offered || type.type == row.type;
        if (!offered)
            return false;
    }
    return true;
}
static_assert(EveryCipherTypeIsOffered());

// The highest type "Encryption Type" may hold.
inline constexpr std::uint32_t kLastWritableType = [] {
    std::uint32_t last = 0;
    for (const CipherRow& row : kCipherTable)
        if (row.writable && row.type > last)
            last = row.type;
    return last;
}();

} // namespace vaultine
