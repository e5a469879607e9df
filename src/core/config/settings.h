#pragma once
// Every option the program remembers between runs. Field names follow the stored value names;
// the schema in settings_schema.h ties each field to its section, value name, type and default.
#include "core/crypto/cipher_table.h"

#include <array>
#include <cstdint>
#include <string>

namespace vaultine {

// A Windows SYSTEMTIME, stored as 16 bytes.
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
    bool operator==(const SystemTime&) const = default;
};

struct GeneralSettings {
    std::string logFile;
    std::string keyFile;
    std::uint32_t maximalLogFileSize = 0;
    std::uint32_t limitLogFileSize = 0;
    std::string mailProgram;   // a sendmail-compatible program, run with "-t -i"
    std::string mailSender;    // the From address; empty: the login name at this host
    std::string updateServer;  // where the update index lies
    std::string homePage;      // what "&WWW Server" opens
    std::string orderAddress;  // where the order form is mailed
    std::string reportAddress; // where the problem report is mailed
    bool operator==(const GeneralSettings&) const = default;
};

struct EncryptionSettings {
    std::string extensionName;
    std::string archiveName;
    std::string addFolder;
    std::string temporaryFolder;
    std::string listFile;
    std::uint32_t outputMode = 0;
    std::uint32_t loggingLevel = 0;
    std::uint32_t encryptionType = 0;
    std::uint32_t encryptionMode = 0;
    std::uint32_t encryptionOrder = 0;
    std::uint32_t compressionType = 0;
    std::uint32_t threadLevel = 0;
    std::uint32_t wipeOnSuccess = 0;
    std::uint32_t wipePasses = 0;
    std::uint32_t writeZerosAtLastPass = 0;
    std::uint32_t confirmPassword = 0;
    std::uint32_t modeReplace = 0;
    std::uint32_t modeOverwrite = 0;
    std::uint32_t sortListView = 0;
    std::uint32_t applyFilter = 0;
    std::uint32_t recurseFolder = 0;
    std::uint32_t showKey = 0;
    std::uint32_t confirmCancel = 0;
    std::uint32_t confirmWipe = 0;
    std::uint32_t wipeSubfolder = 0;
    std::uint32_t attributesWipe = 0;
    std::uint32_t wipeHardLinks = 0; // also wipe files that have other names
    std::uint32_t loadList = 0;
    std::uint32_t saveLastAddFolder = 0;
    std::uint32_t convertToSfx = 0;
    std::uint32_t sfxTarget = 0; // SfxTarget: the system the self-extracting output runs on
    bool operator==(const EncryptionSettings&) const = default;
};

struct DecryptionSettings {
    std::string outputFolder;
    std::string listFile;
    std::string addFolder;
    std::string temporaryFolder;
    std::uint32_t createFolder = 0;
    std::uint32_t restoreFileTime = 0;
    std::uint32_t modeOverwrite = 0;
    std::uint32_t loggingLevel = 0;
    std::uint32_t threadLevel = 0;
    std::uint32_t wipeOnSuccess = 0;
    std::uint32_t wipePasses = 0;
    std::uint32_t writeZerosAtLastPass = 0;
    std::uint32_t confirmPassword = 0;
    std::uint32_t restoreAttributes = 0;
    std::uint32_t sortListView = 0;
    std::uint32_t applyFilter = 0;
    std::uint32_t recurseFolder = 0;
    std::uint32_t showKey = 0;
    std::uint32_t confirmCancel = 0;
    std::uint32_t confirmWipe = 0;
    std::uint32_t wipeSubfolder = 0;
    std::uint32_t attributesWipe = 0;
    std::uint32_t wipeHardLinks = 0; // also wipe files that have other names
    std::uint32_t loadList = 0;
    std::uint32_t saveLastAddFolder = 0;
    std::uint32_t saveLastOutputFolder = 0;
    bool operator==(const DecryptionSettings&) const = default;
};

struct WipeSettings {
    std::string listFile;
    std::string addFolder;
    std::uint32_t loggingLevel = 0;
    std::uint32_t threadLevel = 0;
    std::uint32_t wipePasses = 0;
    std::uint32_t writeZerosAtLastPass = 0;
    std::uint32_t confirmWipe = 0;
    std::uint32_t wipeSubfolder = 0;
    std::uint32_t attributesWipe = 0;
    std::uint32_t wipeHardLinks = 0; // also wipe files that have other names
    std::uint32_t sortListView = 0;
    std::uint32_t applyFilter = 0;
    std::uint32_t recurseFolder = 0;
    std::uint32_t confirmCancel = 0;
    std::uint32_t loadList = 0;
    std::uint32_t saveLastAddFolder = 0;
    bool operator==(const WipeSettings&) const = default;
};

// The stored key values, in their protected text form, by stored order (kStoredKeys).
enum StoredKey {
    kKeyDesEcb,
    kKeyDesCbc,
    kKeyDesIv,
    kKeyDes3EcbEde,
    kKeyDes3CbcEde,
    kKeyDes3EcbEee,
    kKeyDes3CbcEee,
    kKeyBfIv,
    kKeyBfEcb,
    kKeyBfCbc,
    kStoredKeyCount
};
static_assert(kStoredKeyCount == std::size(kStoredKeys));
static_assert(kStoredKeys[kKeyDesIv].code == kCodeIv && kStoredKeys[kKeyBfIv].code == kCodeIv &&
              kStoredKeys[kKeyBfCbc].code == kCodeBfCbc);

struct PasswordSettings {
    std::uint32_t needsMinLen = 0;
    std::uint32_t minKeyLen = 0;
    std::uint32_t needsSpecialChars = 0;
    std::uint32_t minSpecialChars = 0;
    std::string loginKey;
    std::array<std::string, kStoredKeyCount> keys;
    bool operator==(const PasswordSettings&) const = default;
};

// The stored default filter of the Add dialog.
struct FilterSettings {
    std::string name;
    std::uint32_t nameAll = 0;
    std::uint32_t caseSensitive = 0;
    std::uint32_t applyOnSubFolder = 0;
    std::uint32_t dateAll = 0;
    std::uint32_t dateType = 0;
    SystemTime dateFrom;
    SystemTime dateTo;
    std::uint32_t dateMonth = 0;
    std::uint32_t dateDay = 0;
    std::uint32_t sizeAll = 0;
    std::uint32_t sizeType = 0;
    std::uint32_t sizeMin = 0;
    std::uint32_t sizeMax = 0;
    std::uint32_t sizeAtLeast = 0;
    std::uint32_t sizeAtMost = 0;
    std::uint32_t attributeAll = 0;
    std::uint32_t attribute = 0;
    std::uint32_t attributeExact = 0;
    bool operator==(const FilterSettings&) const = default;
};

struct Settings {
    GeneralSettings general;
    EncryptionSettings encryption;
    DecryptionSettings decryption;
    WipeSettings wipe;
    PasswordSettings passwords;
    FilterSettings filter;
    std::uint32_t installed = 0;
    bool operator==(const Settings&) const = default;
};

// What the defaults are computed from, once at start-up.
struct DefaultSources {
    std::string startFolder; // the process's current folder at start-up
    std::string tempFolder;  // the temporary-files folder, with its trailing separator
    SystemTime nowUtc;       // the date and time the defaults are computed (UTC)
};

// Fills `defaults` with every default value.
void ComputeDefaultSettings(const DefaultSources& sources, Settings& defaults);
// The defaults of the decryption settings alone.
DecryptionSettings DefaultDecryptionSettings(const DefaultSources& sources);

// Copies every default field into the current settings, the key values included.
void ResetSettings(const Settings& defaults, Settings& current);

} // namespace vaultine
