#include "core/container/existing_items.h"

#include "core/config/setting_codes.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace vaultine {
namespace {

constexpr auto kAsk = ExistingItemChoice::Ask;
constexpr auto kReplace = ExistingItemChoice::Replace;
constexpr auto kKeep = ExistingItemChoice::Keep;

// What each rule chooses when the input (encrypting) or the existing file (decrypting) was last
// written a second after the entry, in the entry's own second, or a second before it.
struct Times {
    ExistingItemChoice later, same, earlier;
};

// Both directions in one table: they agree but for Older in the entry's own second, which
// encrypting counts as older (Newer and Older divide every pair of times between them) and
// decrypting counts as neither (a file of the entry's second is kept).
TEST(ExistingItems, RuleTableForBothDirections) {
    struct Row {
        ExistingItemRule rule;
        Times storedEntry;
        Times existingFile;
    } const rows[] = {
        {ExistingItemRule::Ask, {kAsk, kAsk, kAsk}, {kAsk, kAsk, kAsk}},
        {ExistingItemRule::Never, {kKeep, kKeep, kKeep}, {kKeep, kKeep, kKeep}},
        {ExistingItemRule::Always, {kReplace, kReplace, kReplace}, {kReplace, kReplace, kReplace}},
        {ExistingItemRule::Newer, {kReplace, kKeep, kKeep}, {kReplace, kKeep, kKeep}},
        {ExistingItemRule::Older, {kKeep, kReplace, kReplace}, {kKeep, kKeep, kReplace}},
    };
    constexpr std::uint64_t kEntry = 1000;
    for (const Row& row : rows) {
        const std::uint32_t code = StoredCode(row.rule);
        SCOPED_TRACE(code);
        EXPECT_EQ(ChooseForStoredEntry(code, kEntry + 1, kEntry), row.storedEntry.later);
        EXPECT_EQ(ChooseForStoredEntry(code, kEntry, kEntry), row.storedEntry.same);
        EXPECT_EQ(ChooseForStoredEntry(code, kEntry - 1, kEntry), row.storedEntry.earlier);
        EXPECT_EQ(ChooseForExistingFile(code, kEntry + 1, kEntry), row.existingFile.later);
        EXPECT_EQ(ChooseForExistingFile(code, kEntry, kEntry), row.existingFile.same);
        EXPECT_EQ(ChooseForExistingFile(code, kEntry - 1, kEntry), row.existingFile.earlier);
    }
}

TEST(ExistingItems, AnUnknownCodeKeepsTheItem) {
    EXPECT_EQ(ChooseForStoredEntry(7, 2000, 1000), kKeep);
    EXPECT_EQ(ChooseForExistingFile(7, 2000, 1000), kKeep);
}

} // namespace
} // namespace vaultine
