/*
 * Checks the settings table and the default values built on it. The tests reach settings in two
 * ways: by section and value name through the schema rows, whose getters yield pointers into a
 * Settings object, and directly through the struct members. Using both ties the names, the ranges
 * and the storage together. Most default checks start from one fixed set of folders and one fixed
 * time, so the expected paths and dates can be written out literally. The tests share no state,
 * and their order does not matter.
 */
#include "core/config/settings.h"
#include "core/config/settings_schema.h"

#include <gtest/gtest.h>
#include <set>

namespace vaultine {
namespace {

// The clock reading is fixed rather than taken from the system, because the date filter defaults
// are computed from it and compared member by member later.
Settings Defaults() {
    SystemTime now{2026, 12, 2, 15, 10, 53, 34, 0};
    Settings s;
    ComputeDefaultSettings({"/home/u/work", "/tmp/", now}, s);
    return s;
}

// Reads a number by its schema name, so a wrong row shows up as well as a wrong default. An
// unknown name records a failure and yields 0, letting the remaining checks run. The setting must
// be numeric: std::get throws on a field that holds another type.
std::uint32_t Number(const Settings& s, std::string_view section, std::string_view name) {
    const SettingField* f = FindSetting(section, name);
    EXPECT_TRUE(f) << section << "/" << name;
    return f ? *std::get<const std::uint32_t*>(f->Get(s)) : 0;
}

TEST(SettingsSchema, NamesAreUniquePerSectionAndSectionsContiguous) {
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const SettingField& f : SettingsSchema())
        EXPECT_TRUE(seen.insert({f.section, f.valueName}).second)
            << f.section << "/" << f.valueName;
    // Adding up the rows section by section must give the table's own length; a section left out
    // of the list, or rows its lookup fails to return, would make the total fall short.
    std::size_t total = 0;
    for (std::string_view section : SettingsSections())
        total += SectionFields(section).size();
    EXPECT_EQ(total, SettingsSchema().size());
    EXPECT_EQ(SectionFields(kSectionUnInstall).size(), 1U);
    // Every field maps to its own storage.
    Settings s;
    std::set<const void*> addresses;
    // The getters return pointers of different types, so visit turns each into a plain address.
    // Two rows aimed at the same member would collapse into one set entry and leave the count one
    // short.
    for (const SettingField& f : SettingsSchema())
        addresses.insert(std::visit([](auto* p) -> const void* { return p; }, f.Get(s)));
    EXPECT_EQ(addresses.size(), SettingsSchema().size());
}

// Lookups need the exact spelling, including capitals and repeated spaces, and the spelling
// belongs to the section: "Wipe Subfolder" is found under encryption but not under wipe. Tidying a
// name in the schema breaks these lookups.
TEST(SettingsSchema, OddSpellingsAreKeptPerSection) {
    EXPECT_TRUE(FindSetting(kSectionEncryption, "Wipe Subfolder"));
    EXPECT_TRUE(FindSetting(kSectionWipe, "Wipe SubFolder"));
    EXPECT_FALSE(FindSetting(kSectionWipe, "Wipe Subfolder"));
    EXPECT_TRUE(FindSetting(kSectionWipe, "Recurse SubFolder"));
    EXPECT_TRUE(FindSetting(kSectionEncryption, "Show Key"));
    EXPECT_TRUE(FindSetting(kSectionDecryption, "ShowKey"));
    EXPECT_TRUE(FindSetting(kSectionEncryption, "Mode Overwrite"));
    EXPECT_TRUE(FindSetting(kSectionDecryption, "Mode OverWrite"));
    EXPECT_TRUE(FindSetting(kSectionPasswords, "DES  ECB"));
    EXPECT_TRUE(FindSetting(kSectionPasswords, "BF   CBC"));
    EXPECT_EQ(FindSetting(kSectionPasswords, "BF   CBC")->size, 113U);
    EXPECT_EQ(FindSetting(kSectionPasswords, "Login Key")->size, 33U);
    EXPECT_EQ(FindSetting(kSectionFilterDate, "From")->regType(), kRegBinary);
    EXPECT_EQ(FindSetting(kSectionGeneral, "LogFile")->regType(), kRegSz);
}

TEST(SettingsSchema, EveryDefaultIsANumberItsRangeAccepts) {
    const Settings s = Defaults();
    // Counts the numeric fields so that the test cannot pass by finding none to check.
    int numbers = 0;
    for (const SettingField& f : SettingsSchema()) {
        ConstFieldRef ref = f.Get(s);
        // get_if gives a pointer to the stored pointer, hence the double dereference to reach the
        // value.
        if (auto* n = std::get_if<const std::uint32_t*>(&ref)) {
            ++numbers;
            EXPECT_TRUE(f.Accepts(**n)) << f.section << "/" << f.valueName << " = " << **n;
        }
    }
    EXPECT_GT(numbers, 0);
}

TEST(SettingsSchema, RangesFollowTheKindOfNumber) {
    // The rows probe both sides of a limit where there is one: 0 and 11 wipe passes fail, 1 and 10
    // pass. Single-choice bits differ from masks: date type 3 fails because it joins 1 and 2,
    // while attribute 0xA7, which is 0x80 + 0x20 + 0x07, passes as a combination.
    struct Case {
        std::string_view section, name;
        std::uint32_t value;
        bool accepted;
    } const cases[] = {
        {kSectionEncryption, "Confirm Wipe", 1, true}, // flags are 0 or 1
        {kSectionEncryption, "Confirm Wipe", 2, false},
        {kSectionEncryption, "Encryption Type", 3, true},
        {kSectionEncryption, "Encryption Type", 4, false}, // the legacy types only decrypt
        {kSectionEncryption, "Wipe Passes", 0, false},
        {kSectionEncryption, "Wipe Passes", 1, true},
        {kSectionEncryption, "Wipe Passes", 10, true},
        {kSectionEncryption, "Wipe Passes", 11, false},
        {kSectionGeneral, "Maximal LogFile Size", 49, false},
        {kSectionGeneral, "Maximal LogFile Size", 50, true},
        {kSectionGeneral, "Maximal LogFile Size", 32768, false},
        {kSectionFilterDate, "Type", 2, true}, // one bit of 1, 2, 4
        {kSectionFilterDate, "Type", 3, false},
        {kSectionFilterDate, "Type", 0, false},
        {kSectionFilterDate, "Type", 8, false},
        {kSectionWipe, "Attributes Wipe", 7, true}, // any of read-only, hidden, system
        {kSectionWipe, "Attributes Wipe", 0, true},
        {kSectionWipe, "Attributes Wipe", 0x10, false},
        {kSectionFilterAttribute, "Attribute", 0xA7, true},
        {kSectionFilterAttribute, "Attribute", 0x80, true},
        {kSectionFilterAttribute, "Attribute", 0x08, false},
        {kSectionFilterSize, "Max", 0xFFFFFFFF, true}, // plain counts take any number
        {kSectionGeneral, "LogFile", 12345, true},     // not a number: nothing to check
    };
    for (const Case& c : cases) {
        const SettingField* f = FindSetting(c.section, c.name);
        // Stops the test here on a missing name, since the next statement dereferences the
        // pointer.
        ASSERT_TRUE(f) << c.section << "/" << c.name;
        EXPECT_EQ(f->Accepts(c.value), c.accepted)
            << c.section << "/" << c.name << " = " << c.value;
    }
}

// The same value name can have a different default in each section, such as 5 wipe passes for
// wiping but 3 for encryption. The log size default of 32767 sits right at its limit, as 32768 is
// refused.
TEST(DefaultSettings, ValuesDifferPerSectionAsTabled) {
    Settings s = Defaults();
    EXPECT_EQ(Number(s, kSectionWipe, "Wipe Passes"), 5U);
    EXPECT_EQ(Number(s, kSectionEncryption, "Wipe Passes"), 3U);
    EXPECT_EQ(Number(s, kSectionDecryption, "Wipe Passes"), 3U);
    EXPECT_EQ(Number(s, kSectionEncryption, "Confirm Password"), 1U);
    EXPECT_EQ(Number(s, kSectionDecryption, "Confirm Password"), 0U);
    EXPECT_EQ(Number(s, kSectionDecryption, "Load List"), 1U);
    EXPECT_EQ(Number(s, kSectionEncryption, "Load List"), 0U);
    EXPECT_EQ(Number(s, kSectionWipe, "Load List"), 0U);
    EXPECT_EQ(Number(s, kSectionGeneral, "Maximal LogFile Size"), 32767U);
    EXPECT_EQ(Number(s, kSectionEncryption, "Encryption Type"), 3U);
    EXPECT_EQ(Number(s, kSectionDecryption, "Restore Attributes"), 7U);
    EXPECT_EQ(Number(s, kSectionFilterAttribute, "Attribute"), 167U);
    EXPECT_EQ(Number(s, kSectionFilterSize, "Max"), 10000U);
    EXPECT_EQ(Number(s, kSectionUnInstall, "Installed"), 1U);
}

// The start folder comes without a trailing slash and gains one before a file name, yet stays bare
// when used as a folder setting. The temporary folder keeps the slash it was given.
TEST(DefaultSettings, PathsFollowStartAndTemporaryFolders) {
    Settings s = Defaults();
    EXPECT_EQ(s.general.logFile, "/home/u/work/VAULX.LOG");
    EXPECT_EQ(s.general.keyFile, "/home/u/work/VAULX.KEY");
    EXPECT_EQ(s.encryption.listFile, "/home/u/work/VAULX.ENC");
    EXPECT_EQ(s.decryption.listFile, "/home/u/work/VAULX.DEC");
    EXPECT_EQ(s.wipe.listFile, "/home/u/work/VAULX.WIP");
    EXPECT_EQ(s.encryption.archiveName, "/home/u/work/archive.vaulx");
    EXPECT_EQ(s.encryption.extensionName, "vaulx");
    EXPECT_EQ(s.decryption.outputFolder, "/home/u/work");
    EXPECT_EQ(s.encryption.addFolder, "/home/u/work");
    EXPECT_EQ(s.wipe.addFolder, "/home/u/work");
    EXPECT_EQ(s.encryption.temporaryFolder, "/tmp/");
    EXPECT_EQ(s.decryption.temporaryFolder, "/tmp/");
    EXPECT_EQ(s.filter.name, "*");
    EXPECT_EQ(s.filter.dateTo, (SystemTime{2026, 12, 2, 15, 10, 53, 34, 0}));
    // The lower date is derived from the given time: the year drops by one, month 12 and the 15
    // are kept, and the remaining members become zero.
    EXPECT_EQ(s.filter.dateFrom, (SystemTime{2025, 12, 0, 15, 0, 0, 0, 0}));
    for (const std::string& key : s.passwords.keys)
        EXPECT_TRUE(key.empty());

    // A second set of folders shows that the paths follow the sources and are not constants.
    Settings other;
    ComputeDefaultSettings({"/elsewhere", "/var/tmp/", {}}, other);
    EXPECT_EQ(other.general.logFile, "/elsewhere/VAULX.LOG");
    EXPECT_EQ(other.encryption.temporaryFolder, "/var/tmp/");
}

// The decryption section alone (the self-extracting stub's settings) is what the whole
// computation gives that section, and the whole schema still lists every section in order.
TEST(DefaultSettings, TheDecryptionSectionAloneMatchesTheWholeComputation) {
    const DefaultSources sources{"/home/u/work", "/tmp/", {2026, 12, 2, 15, 10, 53, 34, 0}};
    Settings all;
    ComputeDefaultSettings(sources, all);
    EXPECT_EQ(DefaultDecryptionSettings(sources), all.decryption);
    // Pins the actual number too, because the comparison above would also hold if both
    // computations were wrong in the same way.
    EXPECT_EQ(DefaultDecryptionSettings(sources).restoreAttributes, 7U);
    std::size_t decryptionRows = 0;
    // The comparison counts as 0 or 1, so the sum is the number of decryption rows in the full
    // table.
    for (const SettingField& f : SettingsSchema())
        decryptionRows += f.section == kSectionDecryption;
    EXPECT_EQ(DecryptionSchema().size(), decryptionRows);
    EXPECT_EQ(SettingsSchema().front().section, kSectionGeneral);
    EXPECT_EQ(SettingsSchema().back().section, kSectionUnInstall);
}

TEST(ResetSettings, CopiesEveryField) {
    Settings defaults = Defaults();
    Settings current;
    // One number and one key are moved off their defaults first, so a reset that skipped either
    // would leave 9 instead of 3, or a key that should be empty, and the whole-struct comparison
    // would fail.
    current.encryption.wipePasses = 9;
    current.passwords.keys[kKeyBfCbc] = "ABCDEF";
    ResetSettings(defaults, current);
    EXPECT_EQ(current, defaults);
}

} // namespace
} // namespace vaultine
