#include "core/crypto/cipher_table.h"

#include "core/container/arc_entry_list.h"
#include "core/container/entry_header.h"
#include "core/jobs/job.h"
#include "core/text/string_table.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vaultine {
namespace {

namespace t = text;

// What can be settled while compiling is settled there.
static_assert(CipherCodeFor(kEncDes, kModeEcb, kOrderEee) == kCodeDesEcb);
static_assert(CipherCodeFor(kEncTripleDes, kModeCbc, kOrderEee) == kCodeDes3CbcEee);
static_assert(CipherCodeFor(kEncBlowfish, kModeCbc, kOrderEde) == kCodeBfCbc);
static_assert(CipherCodeFor(kEncNone, kModeCbc, kOrderEee) == 0);
static_assert(CipherCodeFor(kEncLegacyDes1, kModeEcb, kOrderEde) == 0);
static_assert(KeyBytesForCode(kCodeIv) == 8 && KeyBytesForCode(0) == 0 && KeyBytesForCode(10) == 0);
static_assert(KeyBytesOf(CipherKind::LegacyDes2) == 16 && KeyBytesOf(CipherKind::Blowfish) == 56);
static_assert(kLastWritableType == kEncBlowfish);
static_assert(FindCipher(kEncTripleDes, kModeEcb, 2) == nullptr);
static_assert(FindCipher(kEncLegacyDes2, 7, 7)->kind == CipherKind::LegacyDes2);
static_assert(FindCipher(kEncLegacyXor, kModeEcb, kOrderEde)->kind == std::nullopt);
static_assert([] {
    // Every slot but the IV's leads to one row, and that row's lookup leads back to the slot.
    for (std::uint32_t slot = 1; slot <= 9; ++slot) {
        const std::size_t i = FindCipherRowBySlot(slot);
        if ((slot == kCodeIv) != (i == kNoCipherRow))
            return false;
        if (i == kNoCipherRow)
            continue;
        const CipherRow& row = kCipherTable[i];
        if (CipherCodeFor(row.type, row.mode, row.order == kAnyCode ? 0 : row.order) != slot)
            return false;
    }
    return true;
}());

// The rows a user can pick and the legacy rows, with the values the engine has always used.
struct Row {
    std::uint32_t type, mode, order;
    std::uint8_t slot;
    std::size_t keyBytes;
    std::optional<CipherKind> kind;
    const char* listText;
    int encryptMessage, decryptMessage;
};

const Row kRows[] = {
    {0, 0, 0, 0, 0, std::nullopt, "--------", 0, 0},
    {1, 0, 0, kCodeDesEcb, 8, CipherKind::Des, "DES-ECB", t::kStrEncDesIEcb, t::kStrDecDesIEcb},
    {1, 1, 1, kCodeDesCbc, 8, CipherKind::Des, "DES-CBC", t::kStrEncDesICbc, t::kStrDecDesICbc},
    {2, 0, 0, kCodeDes3EcbEde, 16, CipherKind::TripleDesEde, "DES3-ECB", t::kStrEncDesIIIEcbEde,
     t::kStrDecDesIIIEcbEde},
    {2, 1, 0, kCodeDes3CbcEde, 16, CipherKind::TripleDesEde, "DES3-CBC", t::kStrEncDesIIICbcEde,
     t::kStrDecDesIIICbcEde},
    {2, 0, 1, kCodeDes3EcbEee, 24, CipherKind::TripleDesEee, "DES3-ECB", t::kStrEncDesIIIEcbEee,
     t::kStrDecDesIIIEcbEee},
    {2, 1, 1, kCodeDes3CbcEee, 24, CipherKind::TripleDesEee, "DES3-CBC", t::kStrEncDesIIICbcEee,
     t::kStrDecDesIIICbcEee},
    {3, 0, 1, kCodeBfEcb, 56, CipherKind::Blowfish, "BF-ECB", t::kStrEncBlowFishEcb,
     t::kStrDecBlowFishEcb},
    {3, 1, 0, kCodeBfCbc, 56, CipherKind::Blowfish, "BF-CBC", t::kStrEncBlowFishCbc,
     t::kStrDecBlowFishCbc},
    {4, 0, 1, 0, 8, CipherKind::LegacyDes1, "DES-ECB", 0, t::kStrDecVlxDesI},
    {4, 1, 1, 0, 8, CipherKind::LegacyDes1, "DES-CBC", 0, t::kStrDecVlxDesI},
    {4, 2, 1, 0, 8, CipherKind::LegacyDes1, "", 0, t::kStrDecVlxDesI},
    {5, 0, 1, 0, 16, CipherKind::LegacyDes2, "DES2-ECB", 0, t::kStrDecVlxDesII},
    {5, 1, 1, 0, 16, CipherKind::LegacyDes2, "", 0, t::kStrDecVlxDesII},
    {6, 0, 1, 0, 24, CipherKind::LegacyDes3, "DES3-ECB", 0, t::kStrDecVlxDesIII},
    {6, 1, 0, 0, 24, CipherKind::LegacyDes3, "DES3-CBC", 0, t::kStrDecVlxDesIII},
    {7, 0, 1, 0, 0, std::nullopt, "XOR", 0, 0},
};

// Every kind of block cipher has a row, so a job keeps a schedule slot for each.
TEST(CipherTable, NamesEveryCipherKind) {
    EXPECT_EQ(kCipherKindCount, static_cast<std::size_t>(CipherKind::Blowfish) + 1);
    for (std::size_t kind = 0; kind < kCipherKindCount; ++kind) {
        bool named = false;
        for (const CipherRow& row : kCipherTable)
            named = named || (row.kind && static_cast<std::size_t>(*row.kind) == kind);
        EXPECT_TRUE(named) << kind;
    }
}

TEST(CipherTable, EachRowGivesItsKeySlotCipherAndTexts) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(testing::Message() << r.type << "/" << r.mode << "/" << r.order);
        const CipherRow* row = FindCipher(r.type, r.mode, r.order);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->slot, r.slot);
        EXPECT_EQ(row->keyBytes, r.keyBytes);
        EXPECT_EQ(row->kind, r.kind);
        EXPECT_EQ(row->encryptMessage, r.encryptMessage);
        EXPECT_EQ(row->decryptMessage, r.decryptMessage);
        EXPECT_EQ(EncryptionListText(r.type, r.mode), r.listText);
        if (r.slot) {
            EXPECT_EQ(FindCipherBySlot(r.slot), row);
            EXPECT_EQ(KeyBytesForCode(r.slot), r.keyBytes);
        }
        if (r.kind) {
            EXPECT_EQ(KeyBytesOf(*r.kind), r.keyBytes);
        }
        // Only the program's own types are written; the predecessor's are read and listed.
        EXPECT_EQ(IsWritableType(r.type), r.type <= 3);
        EXPECT_EQ(IsOwnCipherType(r.type), r.type >= 1 && r.type <= 3);
    }
}

// The run lines and type-wide answers over every stored value up to one past the known ones,
// against the rules the engine applied before the table: any nonzero mode is CBC and any nonzero
// order EEE in the run lines; only types 0 to 6 decode; a key file's length follows the type.
TEST(CipherTable, TypeWideAnswersAndRunLinesOverEveryStoredValue) {
    const std::size_t longest[] = {0, 8, 24, 56, 8, 16, 24, 0, 0};
    const int encLines[] = {
        t::kStrLineEncNone,         t::kStrLineEncDesIEcb,      t::kStrLineEncDesICbc,
        t::kStrLineEncDesIIIEcbEde, t::kStrLineEncDesIIICbcEde, t::kStrLineEncDesIIIEcbEee,
        t::kStrLineEncDesIIICbcEee, t::kStrLineEncBlowFishEcb,  t::kStrLineEncBlowFishCbc};
    const int decLines[] = {
        t::kStrLineDecNone,         t::kStrLineDecDesIEcb,      t::kStrLineDecDesICbc,
        t::kStrLineDecDesIIIEcbEde, t::kStrLineDecDesIIICbcEde, t::kStrLineDecDesIIIEcbEee,
        t::kStrLineDecDesIIICbcEee, t::kStrLineDecBlowFishEcb,  t::kStrLineDecBlowFishCbc};
    const int legacyLines[] = {t::kStrLineDecVlxDesI, t::kStrLineDecVlxDesII,
                               t::kStrLineDecVlxDesIII};
    for (std::uint32_t type = 0; type <= 8; ++type) {
        EXPECT_EQ(LongestKeyBytes(type), longest[type]) << type;
        EXPECT_EQ(IsDecodableType(type), type <= 6) << type;
        EXPECT_STREQ(DriverNameOf(type), type == 3 ? "bf" : "des") << type;
        for (std::uint32_t mode = 0; mode <= 2; ++mode)
            for (std::uint32_t order = 0; order <= 2; ++order) {
                const bool cbc = mode != 0, eee = order != 0;
                int slot = type == 0   ? 0
                           : type == 1 ? 1 + cbc
                           : type == 2 ? 3 + cbc + 2 * eee
                           : type == 3 ? 7 + cbc
                                       : -1;
                std::string enc, dec;
                if (slot >= 0) {
                    enc = t::LoadString(encLines[slot]);
                    dec = t::LoadString(decLines[slot]);
                } else if (type <= 6) {
                    dec = t::LoadString(legacyLines[type - 4]);
                }
                SCOPED_TRACE(testing::Message() << type << "/" << mode << "/" << order);
                EXPECT_EQ(AlgorithmLine(JobKind::Encrypt, type, mode, order), enc);
                EXPECT_EQ(AlgorithmLine(JobKind::Decrypt, type, mode, order), dec);
                // Decoding runs a cipher for the exact combinations only, the legacy types
                // whatever their mode and order.
                const CipherRow* row = FindCipher(type, mode, order);
                const bool runs = (type == 1 || type == 3) ? mode <= 1
                                  : type == 2              ? mode <= 1 && order <= 1
                                                           : type >= 4 && type <= 6;
                EXPECT_EQ(row && row->kind, runs);
            }
    }
}

} // namespace
} // namespace vaultine
