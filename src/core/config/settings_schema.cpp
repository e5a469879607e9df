/*
 * Holds the table that describes the stored settings, with lookups over it. Each row ties a
 * section and value name to a member of Settings, together with the value's type, size, default
 * and accepted range, so code that fills defaults, checks an import or lists values can loop over
 * rows instead of naming members. The rows are written per section and joined at compile time into
 * one constant array. Lookups return pointers or spans into these arrays, which stay valid for the
 * whole run.
 */
#include "core/config/settings_schema.h"

#include "core/crypto/cipher_table.h"

#include <algorithm>
#include <array>

namespace vaultine {

namespace {

// Makes a row's accessor: a lambda without captures that takes a Settings object and returns the
// address of one member, so the same row serves the defaults and the current settings. The
// member's type picks the alternative of FieldRef, so the row's ValueType has to match it: Path
// and Text need a string, Time a SystemTime, the others a 32-bit number.
#define FIELD(member) [](Settings& s) -> FieldRef { return &s.member; }
// A stored key's row: its value name and width from the cipher table's list of stored keys.
#define KEY(stored)                                                                                \
    {                                                                                              \
        "Passwords", kStoredKeys[stored].valueName, ValueType::Text, StoredKeyTextWidth(stored),   \
            DefaultKind::Constant, 0, 0, 0, "", FIELD(passwords.keys[stored])                      \
    }

// One array per section, so a program that needs one section links only that one.
// clang-format off
constexpr SettingField kGeneralRows[] = {
    {"General", "LogFile", ValueType::Path, 260, DefaultKind::StartFolderFile, 0, 0, 0, "VAULX.LOG", FIELD(general.logFile)},
    {"General", "KeyFile", ValueType::Path, 260, DefaultKind::StartFolderFile, 0, 0, 0, "VAULX.KEY", FIELD(general.keyFile)},
    {"General", "Maximal LogFile Size", ValueType::Count, 4, DefaultKind::Constant, 32767, 50, 32767, "", FIELD(general.maximalLogFileSize)},
    {"General", "Limit LogFile Size", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(general.limitLogFileSize)},
    {"General", "Mail Program", ValueType::Path, 260, DefaultKind::Constant, 0, 0, 0, "/usr/sbin/sendmail", FIELD(general.mailProgram)},
    {"General", "Mail Sender", ValueType::Text, 260, DefaultKind::Constant, 0, 0, 0, "", FIELD(general.mailSender)},
    {"General", "Update Server", ValueType::Text, 260, DefaultKind::Constant, 0, 0, 0, "https://www.example.com", FIELD(general.updateServer)},
    {"General", "Home Page", ValueType::Text, 260, DefaultKind::Constant, 0, 0, 0, "https://www.example.com/vaultine/", FIELD(general.homePage)},
    {"General", "Order Address", ValueType::Text, 260, DefaultKind::Constant, 0, 0, 0, "orders@example.com", FIELD(general.orderAddress)},
    {"General", "Report Address", ValueType::Text, 260, DefaultKind::Constant, 0, 0, 0, "support@example.com", FIELD(general.reportAddress)},
};
// After the value type, the columns are size in bytes, kind of default, default number, lowest and
// highest accepted number, default text and accessor. "Wipe Passes" thus defaults to 3 and accepts
// 1 to 10. The upper limits of "Mode Replace" (4), "Mode Overwrite" (2) and "SFX Target" (1) are
// the last values of ExistingItemRule, ExistingOutputRule and SfxTarget; a code added there needs
// a higher limit here, or an import replaces it with the default.
constexpr SettingField kEncryptionRows[] = {
    {"Encryption", "Extension Name", ValueType::Path, 260, DefaultKind::Constant, 0, 0, 0, "vaulx", FIELD(encryption.extensionName)},
    {"Encryption", "Archive Name", ValueType::Path, 260, DefaultKind::StartFolderFile, 0, 0, 0, "archive.vaulx", FIELD(encryption.archiveName)},
    {"Encryption", "Add Folder", ValueType::Path, 260, DefaultKind::StartFolder, 0, 0, 0, "", FIELD(encryption.addFolder)},
    {"Encryption", "Temporary Folder", ValueType::Path, 260, DefaultKind::TempFolder, 0, 0, 0, "", FIELD(encryption.temporaryFolder)},
    {"Encryption", "ListFile", ValueType::Path, 260, DefaultKind::StartFolderFile, 0, 0, 0, "VAULX.ENC", FIELD(encryption.listFile)},
    {"Encryption", "Output Mode", ValueType::Code, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.outputMode)},
    {"Encryption", "Logging Level", ValueType::Code, 4, DefaultKind::Constant, 1, 0, 2, "", FIELD(encryption.loggingLevel)},
    {"Encryption", "Encryption Type", ValueType::Code, 4, DefaultKind::Constant, kEncBlowfish, 0, kLastWritableType, "", FIELD(encryption.encryptionType)},
    {"Encryption", "Encryption Mode", ValueType::Code, 4, DefaultKind::Constant, kModeCbc, 0, kModeCbc, "", FIELD(encryption.encryptionMode)},
    {"Encryption", "Encryption Order", ValueType::Code, 4, DefaultKind::Constant, kOrderEee, 0, kOrderEee, "", FIELD(encryption.encryptionOrder)},
    {"Encryption", "Compression Type", ValueType::Code, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.compressionType)},
    {"Encryption", "Thread Level", ValueType::Code, 4, DefaultKind::Constant, 2, 0, 2, "", FIELD(encryption.threadLevel)},
    {"Encryption", "Wipe On Success", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(encryption.wipeOnSuccess)},
    {"Encryption", "Wipe Passes", ValueType::Count, 4, DefaultKind::Constant, 3, 1, 10, "", FIELD(encryption.wipePasses)},
    {"Encryption", "Write Zeros at last Pass", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.writeZerosAtLastPass)},
    {"Encryption", "Confirm Password", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.confirmPassword)},
    {"Encryption", "Mode Replace", ValueType::Code, 4, DefaultKind::Constant, 0, 0, 4, "", FIELD(encryption.modeReplace)},
    {"Encryption", "Mode Overwrite", ValueType::Code, 4, DefaultKind::Constant, 0, 0, 2, "", FIELD(encryption.modeOverwrite)},
    {"Encryption", "Sort ListView", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.sortListView)},
    {"Encryption", "Apply Filter", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.applyFilter)},
    {"Encryption", "Recurse Folder", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.recurseFolder)},
    {"Encryption", "Show Key", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(encryption.showKey)},
    {"Encryption", "Confirm Cancel", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.confirmCancel)},
    {"Encryption", "Confirm Wipe", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.confirmWipe)},
    {"Encryption", "Wipe Subfolder", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(encryption.wipeSubfolder)},
    {"Encryption", "Attributes Wipe", ValueType::Bits, 4, DefaultKind::Constant, 0, 0, 0x07, "", FIELD(encryption.attributesWipe)},
    {"Encryption", "Wipe Hard Links", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(encryption.wipeHardLinks)},
    {"Encryption", "Load List", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(encryption.loadList)},
    {"Encryption", "Save last Add Folder", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.saveLastAddFolder)},
    {"Encryption", "Convert to SFX", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(encryption.convertToSfx)},
    {"Encryption", "SFX Target", ValueType::Code, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(encryption.sfxTarget)},
};
// These rows also serve alone as DecryptionSchema(). Value names must keep their exact spelling:
// this section has "Mode OverWrite" and "ShowKey" where Encryption has "Mode Overwrite" and "Show
// Key". "Mode OverWrite" runs to 4 because it follows ExistingItemRule, unlike its near namesake
// in Encryption, which ends at 2. "Restore Attributes" defaults to 7, which is every bit its mask
// 0x07 allows.
constexpr SettingField kDecryptionRows[] = {
    {"Decryption", "Output Folder", ValueType::Path, 260, DefaultKind::StartFolder, 0, 0, 0, "", FIELD(decryption.outputFolder)},
    {"Decryption", "ListFile", ValueType::Path, 260, DefaultKind::StartFolderFile, 0, 0, 0, "VAULX.DEC", FIELD(decryption.listFile)},
    {"Decryption", "Add Folder", ValueType::Path, 260, DefaultKind::StartFolder, 0, 0, 0, "", FIELD(decryption.addFolder)},
    {"Decryption", "Temporary Folder", ValueType::Path, 260, DefaultKind::TempFolder, 0, 0, 0, "", FIELD(decryption.temporaryFolder)},
    {"Decryption", "Create Folder", ValueType::Code, 4, DefaultKind::Constant, 0, 0, 3, "", FIELD(decryption.createFolder)},
    {"Decryption", "Restore FileTime", ValueType::Code, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(decryption.restoreFileTime)},
    {"Decryption", "Mode OverWrite", ValueType::Code, 4, DefaultKind::Constant, 0, 0, 4, "", FIELD(decryption.modeOverwrite)},
    {"Decryption", "Logging Level", ValueType::Code, 4, DefaultKind::Constant, 1, 0, 2, "", FIELD(decryption.loggingLevel)},
    {"Decryption", "Thread Level", ValueType::Code, 4, DefaultKind::Constant, 2, 0, 2, "", FIELD(decryption.threadLevel)},
    {"Decryption", "Wipe On Success", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(decryption.wipeOnSuccess)},
    {"Decryption", "Wipe Passes", ValueType::Count, 4, DefaultKind::Constant, 3, 1, 10, "", FIELD(decryption.wipePasses)},
    {"Decryption", "Write Zeros at last Pass", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.writeZerosAtLastPass)},
    {"Decryption", "Confirm Password", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(decryption.confirmPassword)},
    {"Decryption", "Restore Attributes", ValueType::Bits, 4, DefaultKind::Constant, 7, 0, 0x07, "", FIELD(decryption.restoreAttributes)},
    {"Decryption", "Sort ListView", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.sortListView)},
    {"Decryption", "Apply Filter", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.applyFilter)},
    {"Decryption", "Recurse Folder", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.recurseFolder)},
    {"Decryption", "ShowKey", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(decryption.showKey)},
    {"Decryption", "Confirm Cancel", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.confirmCancel)},
    {"Decryption", "Confirm Wipe", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.confirmWipe)},
    {"Decryption", "Wipe Subfolder", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(decryption.wipeSubfolder)},
    {"Decryption", "Attributes Wipe", ValueType::Bits, 4, DefaultKind::Constant, 0, 0, 0x07, "", FIELD(decryption.attributesWipe)},
    {"Decryption", "Wipe Hard Links", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(decryption.wipeHardLinks)},
    {"Decryption", "Load List", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.loadList)},
    {"Decryption", "Save last Add Folder", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.saveLastAddFolder)},
    {"Decryption", "Save last Output Folder", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(decryption.saveLastOutputFolder)},
};
// Passes default to 5 here, against 3 in the two sections above. "Recurse SubFolder" and "Wipe
// SubFolder" are spelled differently from the matching values of those sections, so a value name
// cannot be carried over from one section to another.
constexpr SettingField kWipeRows[] = {
    {"Wipe", "ListFile", ValueType::Path, 260, DefaultKind::StartFolderFile, 0, 0, 0, "VAULX.WIP", FIELD(wipe.listFile)},
    {"Wipe", "Add Folder", ValueType::Path, 260, DefaultKind::StartFolder, 0, 0, 0, "", FIELD(wipe.addFolder)},
    {"Wipe", "Logging Level", ValueType::Code, 4, DefaultKind::Constant, 1, 0, 2, "", FIELD(wipe.loggingLevel)},
    {"Wipe", "Thread Level", ValueType::Code, 4, DefaultKind::Constant, 2, 0, 2, "", FIELD(wipe.threadLevel)},
    {"Wipe", "Wipe Passes", ValueType::Count, 4, DefaultKind::Constant, 5, 1, 10, "", FIELD(wipe.wipePasses)},
    {"Wipe", "Write Zeros at last Pass", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(wipe.writeZerosAtLastPass)},
    {"Wipe", "Confirm Wipe", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(wipe.confirmWipe)},
    {"Wipe", "Wipe SubFolder", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(wipe.wipeSubfolder)},
    {"Wipe", "Attributes Wipe", ValueType::Bits, 4, DefaultKind::Constant, 0, 0, 0x07, "", FIELD(wipe.attributesWipe)},
    {"Wipe", "Wipe Hard Links", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(wipe.wipeHardLinks)},
    {"Wipe", "Sort ListView", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(wipe.sortListView)},
    {"Wipe", "Apply Filter", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(wipe.applyFilter)},
    {"Wipe", "Recurse SubFolder", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(wipe.recurseFolder)},
    {"Wipe", "Confirm Cancel", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(wipe.confirmCancel)},
    {"Wipe", "Load List", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(wipe.loadList)},
    {"Wipe", "Save last Add Folder", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(wipe.saveLastAddFolder)},
};
// The size of a text counts its closing NUL: "Login Key" has 33 for 32 hexadecimal digits, and the
// import accepts for it only a text whose length plus one equals that size. The key rows take name
// and width from the cipher table by their StoredKey index, which also picks the slot in
// passwords.keys, so the three cannot drift apart.
constexpr SettingField kPasswordsRows[] = {
    {"Passwords", "Needs min Len", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(passwords.needsMinLen)},
    {"Passwords", "Min Key Len", ValueType::Count, 4, DefaultKind::Constant, 6, 0, 32, "", FIELD(passwords.minKeyLen)},
    {"Passwords", "Needs special Chars", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(passwords.needsSpecialChars)},
    {"Passwords", "Min special Chars", ValueType::Count, 4, DefaultKind::Constant, 0, 0, 32, "", FIELD(passwords.minSpecialChars)},
    {"Passwords", "Login Key", ValueType::Text, 33, DefaultKind::Constant, 0, 0, 0, "", FIELD(passwords.loginKey)},
    KEY(kKeyDesEcb),
    KEY(kKeyDesCbc),
    KEY(kKeyDesIv),
    KEY(kKeyDes3EcbEde),
    KEY(kKeyDes3CbcEde),
    KEY(kKeyDes3EcbEee),
    KEY(kKeyDes3CbcEee),
    KEY(kKeyBfIv),
    KEY(kKeyBfEcb),
    KEY(kKeyBfCbc),
};
// Short names such as "All" recur in each of the filter sections, so a value name identifies a
// setting only together with its section.
constexpr SettingField kFilterNameRows[] = {
    {"Filter Name", "Name", ValueType::Path, 260, DefaultKind::Constant, 0, 0, 0, "*", FIELD(filter.name)},
    {"Filter Name", "All", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(filter.nameAll)},
    {"Filter Name", "Case Sensitive", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(filter.caseSensitive)},
    {"Filter Name", "Apply On SubFolder", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(filter.applyOnSubFolder)},
};
// "Type" is a BitChoice from 1 to 4, so it accepts 1, 2 and 4 but not 3. "Month" and "Day" span
// the full 32-bit range, so no number is refused. "From" and "To" take their defaults from the
// time in DefaultSources, the date a year before it and the time itself, so these two defaults
// depend on when they are computed.
constexpr SettingField kFilterDateRows[] = {
    {"Filter Date", "All", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(filter.dateAll)},
    {"Filter Date", "Type", ValueType::BitChoice, 4, DefaultKind::Constant, 4, 1, 4, "", FIELD(filter.dateType)},
    {"Filter Date", "From", ValueType::Time, 16, DefaultKind::YearAgoUtc, 0, 0, 0, "", FIELD(filter.dateFrom)},
    {"Filter Date", "To", ValueType::Time, 16, DefaultKind::NowUtc, 0, 0, 0, "", FIELD(filter.dateTo)},
    {"Filter Date", "Month", ValueType::Count, 4, DefaultKind::Constant, 3, 0, 0xFFFFFFFF, "", FIELD(filter.dateMonth)},
    {"Filter Date", "Day", ValueType::Count, 4, DefaultKind::Constant, 30, 0, 0xFFFFFFFF, "", FIELD(filter.dateDay)},
};
// The four bounds accept every 32-bit number; only "All" and "Type" can be refused by Accepts().
constexpr SettingField kFilterSizeRows[] = {
    {"Filter Size", "All", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(filter.sizeAll)},
    {"Filter Size", "Type", ValueType::BitChoice, 4, DefaultKind::Constant, 4, 1, 4, "", FIELD(filter.sizeType)},
    {"Filter Size", "Min", ValueType::Count, 4, DefaultKind::Constant, 0, 0, 0xFFFFFFFF, "", FIELD(filter.sizeMin)},
    {"Filter Size", "Max", ValueType::Count, 4, DefaultKind::Constant, 10000, 0, 0xFFFFFFFF, "", FIELD(filter.sizeMax)},
    {"Filter Size", "At Least", ValueType::Count, 4, DefaultKind::Constant, 1, 0, 0xFFFFFFFF, "", FIELD(filter.sizeAtLeast)},
    {"Filter Size", "At Most", ValueType::Count, 4, DefaultKind::Constant, 10000, 0, 0xFFFFFFFF, "", FIELD(filter.sizeAtMost)},
};
// For Bits the upper limit is a mask and not a highest number: 0xA7 is 167, that is 128 + 32 + 4 +
// 2 + 1. The default therefore sets every allowed bit, while 8 is refused although it is smaller
// than 167.
constexpr SettingField kFilterAttributeRows[] = {
    {"Filter Attribute", "All", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(filter.attributeAll)},
    {"Filter Attribute", "Attribute", ValueType::Bits, 4, DefaultKind::Constant, 167, 0, 0xA7, "", FIELD(filter.attribute)},
    {"Filter Attribute", "Exact", ValueType::Flag, 4, DefaultKind::Constant, 0, 0, 1, "", FIELD(filter.attributeExact)},
};
// The one section whose value lies directly in Settings and not in a nested struct. A freshly
// built Settings holds 0 here until the defaults are applied and set it to 1.
constexpr SettingField kUninstallRows[] = {
    {"UnInstall", "Installed", ValueType::Flag, 4, DefaultKind::Constant, 1, 0, 1, "", FIELD(installed)},
};
// clang-format on

template <std::size_t... N> constexpr auto Joined(const SettingField (&... parts)[N]) {
    // Each N is deduced from its array, so the total follows from the rows and adding a row needs
    // no count changed.
    std::array<SettingField, (N + ...)> all{};
    // The fold below runs from left to right, copying one array and then moving this index past
    // it: the ten General rows fill 0 to 9 and the 31 Encryption rows start at 10. The order of
    // the arguments is therefore the order of the table.
    std::size_t at = 0;
    ((std::copy(std::begin(parts), std::end(parts), all.begin() + at), at += N), ...);
    // Rows are copied, so the per-section arrays and the joined one hold equal rows at different
    // addresses.
    return all;
}

// Every section in its stored order.
constexpr auto kSchema =
    Joined(kGeneralRows, kEncryptionRows, kDecryptionRows, kWipeRows, kPasswordsRows,
           kFilterNameRows, kFilterDateRows, kFilterSizeRows, kFilterAttributeRows, kUninstallRows);

#undef FIELD

// Names the sections in the order in which kSchema joins them. The import recognises a key path
// only when its section is listed here, so a section with rows but no entry would have its values
// left out as foreign. The constants have to equal the section texts in the rows, because
// SectionFields() matches by text.
constexpr std::array<std::string_view, 10> kSections = {
    kSectionGeneral,         kSectionEncryption, kSectionDecryption, kSectionWipe,
    kSectionPasswords,       kSectionFilterName, kSectionFilterDate, kSectionFilterSize,
    kSectionFilterAttribute, kSectionUnInstall};

} // namespace

// Reduces the value types to three registry types. Flags, codes, counts and both bit types fall to
// the default and become DWORDs, and so would a new value type unless it gets its own case.
RegType SettingField::regType() const {
    switch (type) {
    case ValueType::Path:
    case ValueType::Text:
        return kRegSz;
    case ValueType::Time:
        return kRegBinary;
    default:
        return kRegDword;
    }
}

// Tells whether a stored number is within what the row allows; the import puts the row's default
// in place of a number refused here. How min and max are read depends on the value type.
bool SettingField::Accepts(std::uint32_t value) const {
    switch (type) {
    case ValueType::Flag:
    case ValueType::Code:
    case ValueType::Count:
        return value >= min && value <= max;
    case ValueType::BitChoice:
        // Clearing the lowest set bit leaves zero only when there was a single one: 4 & 3 is 0,
        // while 3 & 2 is 2. Zero itself would pass that test, so it is the minimum of 1 in the
        // rows that keeps it out.
        return value >= min && value <= max && (value & (value - 1)) == 0;
    case ValueType::Bits:
        // One bit outside the mask is enough to refuse the value, and min plays no part. With
        // 0x07, the numbers 0 and 5 pass and 8 does not.
        return (value & ~max) == 0;
    default:
        // Texts and times have no numeric range; the import checks their length against the row's
        // size instead.
        return true;
    }
}

// A row has a single accessor, which takes a Settings that is not const. The cast lifts const just
// for that call: the accessor only forms an address and changes nothing, and the visit hands the
// pointer back as a ConstFieldRef. The result points into `s` and must not outlive it.
ConstFieldRef SettingField::Get(const Settings& s) const {
    FieldRef ref = field(const_cast<Settings&>(s));
    return std::visit([](auto* p) -> ConstFieldRef { return p; }, ref);
}

// Rows come section by section, in the order of SettingsSections().
std::span<const SettingField> SettingsSchema() {
    return kSchema;
}

// Hands out the section's own array and not the stretch of kSchema with the same rows, so match a
// row from here with one from SettingsSchema() by its names, not by its address.
std::span<const SettingField> DecryptionSchema() {
    return kDecryptionRows;
}

std::span<const std::string_view> SettingsSections() {
    return kSections;
}

// Compares both names exactly, letter case included, and returns null when no row matches. "Mode
// Overwrite" is found under "Encryption" but not under "Decryption", where the name is "Mode
// OverWrite".
const SettingField* FindSetting(std::string_view section, std::string_view valueName) {
    for (const SettingField& f : kSchema)
        if (f.section == section && f.valueName == valueName)
            return &f;
    return nullptr;
}

// Finds the section as one unbroken run of rows. An unknown name gives an empty span, because both
// searches then stop at the end of the table.
std::span<const SettingField> SectionFields(std::string_view section) {
    auto first = std::find_if(std::begin(kSchema), std::end(kSchema),
                              [&](const SettingField& f) { return f.section == section; });
    // The next row of another section ends the run: for "Encryption" the span is 10 up to, but not
    // including, 41. Rows of the same section placed further on would be missed, so a section's
    // rows must stay adjacent.
    auto last = std::find_if(first, std::end(kSchema),
                             [&](const SettingField& f) { return f.section != section; });
    return {first, last};
}

} // namespace vaultine
