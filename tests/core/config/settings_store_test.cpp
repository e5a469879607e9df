/*
 * Takes the settings through their whole life: first run, later logins, a change of password,
 * export, import and log-out. The fixture imitates processes inside one: Install does a first run,
 * and Start throws away the state in memory and logs in again, so what a test sees after Start
 * came from the store or the defaults. Tests damage or edit the store between the two, then
 * compare the loaded settings, the store's keys and the messages the recording host collected.
 * App() is shared by all tests and is reset around each.
 */
#include "core/config/settings_store.h"

#include "core/app/startup.h"
#include "core/config/app_state.h"
#include "core/config/key_set.h"
#include "core/config/login_change.h"
#include "core/config/login_key.h"
#include "core/config/registry_export.h"
#include "core/config/registry_store.h"
#include "core/config/registry_view.h"
#include "core/config/settings_import.h"
#include "core/io/last_error.h"
#include "core/log/file_log.h"
#include "support/config_home.h"
#include "support/recording_host.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::ScopedConfigHome;

// Each test gets its own store through home_ and its own message record in host_. Call Install
// before Start; without the marker that a first run writes, Start returns false.
class SettingsStoreTest : public ::testing::Test {
  protected:
    // Registering the file type writes to the data folder, so that is moved into the temporary
    // home as well; otherwise Install would change the real user's desktop entries.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", (home_.dir() / "data").c_str(), 1);
        Fresh();
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ResetAppState();
    }
    // A new process's state with defaults computed from a fixed start folder.
    void Fresh() {
        ResetAppState();
        App().programPath = "/opt/vaultine/bin/vaultine";
        // The fixed folders and the fixed time make defaults such as "/start/VAULX.LOG" the same
        // on every machine. ResetSettings then makes them the current settings.
        ComputeDefaultSettings({"/start", "/tmp/", {2026, 12, 2, 15, 10, 0, 0, 0}}, App().defaults);
        ResetSettings(App().defaults, App().current);
    }
    // Runs a first start in which the user types this password. What is handed on is the login key
    // derived from it, not the password itself.
    bool Install(const std::string& password) {
        return InitUser(host_, App(), [&] {
            return FirstRunSetup(host_, App(), [&] {
                return std::optional<std::string>(LoginKeyFromPassword(password));
            });
        });
    }
    // Runs a later start; nullopt stands for a user who cancels the login. The set-up passed here
    // fails on purpose, so an uninstalled store is noticed. A true result does not mean that the
    // login succeeded: a wrong password also gives true, so tests look at App().loggedIn.
    bool Start(std::optional<std::string> password) {
        Fresh();
        if (!InitUser(host_, App(), [] { return false; }))
            return false;
        return LoginAndLoadSettings(host_, App(), [&](const std::string&) {
            return password ? std::optional<std::string>(LoginKeyFromPassword(*password))
                            : std::nullopt;
        });
    }

    ScopedConfigHome home_;
    RecordingHost host_;
};

TEST_F(SettingsStoreTest, FirstRunWritesEveryDefaultAndInstalledLast) {
    ASSERT_TRUE(Install("secret"));
    EXPECT_TRUE(App().firstRun);
    EXPECT_TRUE(App().loggedIn);
    RegKeys keys = ReadRegistryKeys();
    // Walks the schema rather than a list of its own, so a setting added there is covered here
    // without further work.
    for (const SettingField& f : SettingsSchema()) {
        auto section = keys.find(SectionKeyPath(f.section));
        ASSERT_NE(section, keys.end()) << f.section;
        auto value = section->second.find(f.valueName);
        ASSERT_NE(value, section->second.end()) << f.section << "/" << f.valueName;
        // The one value not stored as its default: the store gets a check value computed from the
        // login key, against which later logins are compared.
        if (f.valueName == "Login Key")
            EXPECT_EQ(value->second, RegString(*LoginCheckValue(LoginKeyFromPassword("secret"))));
        else
            EXPECT_EQ(value->second, StoredValue(f, App().defaults))
                << f.section << "/" << f.valueName;
    }
    EXPECT_EQ(keys.at(SectionKeyPath("General")).at("LogFile"), RegString("/start/VAULX.LOG"));
    // The blanks are part of the value's name: "BF" and "CBC" are three apart. No key has been set
    // yet, so the text is empty.
    EXPECT_EQ(keys.at(SectionKeyPath("Passwords")).at("BF   CBC"), RegString(""));
    // The file association went to the per-user data folder.
    std::string desktop = ReadFile(home_.dir() / "data/applications/vaultine.desktop");
    EXPECT_NE(desktop.find("Exec=\"/opt/vaultine/bin/vaultine\" %f"), std::string::npos);
    EXPECT_NE(ReadFile(home_.dir() / "data/mime/packages/vaultine.xml").find("*.vaulx"),
              std::string::npos);
}

TEST_F(SettingsStoreTest, WriteOrdersDifferFromTheTablesWhereNeeded) {
    // Collects the value names of a section in the order in which they are written or loaded, so
    // that the two orders can be compared as plain lists.
    auto names = [](std::string_view section, FieldOrder order) {
        std::vector<std::string_view> out;
        for (const SettingField* f : SectionFieldsInOrder(section, order))
            out.push_back(f->valueName);
        return out;
    };
    EXPECT_EQ(names(kSectionGeneral, FieldOrder::FirstRun)[0], "KeyFile");
    EXPECT_EQ(names(kSectionGeneral, FieldOrder::Load)[0], "LogFile");
    auto decryption = names(kSectionDecryption, FieldOrder::FirstRun);
    // Only the first four names are compared, as that is where this order is of interest.
    EXPECT_EQ(std::vector<std::string_view>(decryption.begin(), decryption.begin() + 4),
              (std::vector<std::string_view>{"Output Folder", "Add Folder", "Temporary Folder",
                                             "ListFile"}));
    EXPECT_EQ(names(kSectionFilterDate, FieldOrder::Load),
              (std::vector<std::string_view>{"All", "Type", "Month", "Day", "From", "To"}));
}

TEST_F(SettingsStoreTest, CancelledFirstPasswordInstallsNothingAndAsksAgain) {
    EXPECT_FALSE(InitUser(host_, App(), [&] {
        // An empty optional is what the password prompt returns when the user cancels.
        return FirstRunSetup(host_, App(), [] { return std::optional<std::string>(); });
    }));
    ASSERT_EQ(host_.infos.size(), 1U);
    EXPECT_EQ(host_.infos[0].text, "Who's John Galt ?");
    EXPECT_EQ(host_.infos[0].caption, "Doswidanja");
    // No marker section was written, so the next start counts as a first run and asks again. The
    // asked counter below proves that the set-up is really called.
    EXPECT_EQ(ReadRegistryKeys().count(SectionKeyPath("UnInstall")), 0U);
    Fresh();
    int asked = 0;
    EXPECT_TRUE(InitUser(host_, App(), [&] { return ++asked, false; }) == false && asked == 1);
}

TEST_F(SettingsStoreTest, LaterStartsLogInOrRunOnTheDefaults) {
    ASSERT_TRUE(Install("secret"));
    // 7 differs from the default of 3, so a loaded value can be told from a default. The key below
    // is stored for the same reason: its default is empty.
    ASSERT_TRUE(SaveRegValue(host_, RegRoot::App, "Encryption", "Wipe Passes", RegDword(7)));
    ASSERT_TRUE(StoreKey(host_, "00112233445566778899AABBCCDDEEFF", App().loginKey, kCodeDes3EcbEde,
                         App().current.passwords));

    // The start itself succeeds with a wrong password. The program then runs on the defaults and
    // neither the stored 7 nor the stored key shows up.
    ASSERT_TRUE(Start("wrong"));
    EXPECT_FALSE(App().loggedIn);
    EXPECT_EQ(App().current, App().defaults);

    ASSERT_TRUE(Start(std::nullopt));
    EXPECT_FALSE(App().loggedIn);

    ASSERT_TRUE(Start("secret"));
    EXPECT_TRUE(App().loggedIn);
    EXPECT_FALSE(App().firstRun);
    EXPECT_EQ(App().current.encryption.wipePasses, 7U);
    // In memory the key is in its usable form again, because the right login key could undo the
    // protection.
    EXPECT_EQ(App().current.passwords.keys[kKeyDes3EcbEde], "00112233445566778899AABBCCDDEEFF");
    // The store holds the protected form only.
    std::string stored = ReadFile(RegistryFilePath());
    EXPECT_EQ(stored.find("00112233445566778899AABBCCDDEEFF"), std::string::npos);
    EXPECT_TRUE(host_.errors.empty());
}

TEST_F(SettingsStoreTest, UnreadableValuesKeepTheirDefaultsAndAreReportedOnce) {
    ASSERT_TRUE(Install("secret"));
    // Zero is a valid thread level that differs from the default 2. It shows that a readable value
    // is still taken when others in its section fail.
    ASSERT_TRUE(SaveRegValue(host_, RegRoot::App, "Encryption", "Thread Level", RegDword(0)));
    ASSERT_TRUE(SaveRegValue(host_, RegRoot::App, "Encryption", "Confirm Wipe", RegString("0")));
    ASSERT_EQ(UpdateRegistryKeys([](RegKeys& keys) {
                  keys.at(SectionKeyPath("Encryption")).erase("Logging Level");
              }),
              0);
    App().current.encryption.loggingLevel = 2;
    host_.errors.clear();
    ASSERT_TRUE(Start("secret"));
    // Two errors for two bad values: one is absent and one has the wrong type. They arrive in
    // loading order, with "Logging Level" first.
    ASSERT_EQ(host_.errors.size(), 2U);
    EXPECT_NE(host_.errors[0].text.find("CurrentVersion\\Logging Level"), std::string::npos);
    EXPECT_NE(host_.errors[1].text.find("CurrentVersion\\Confirm Wipe"), std::string::npos);
    EXPECT_EQ(App().current.encryption.loggingLevel, 1U); // the default
    EXPECT_EQ(App().current.encryption.confirmWipe, 1U);  // a flag stored as text is missing
    EXPECT_EQ(App().current.encryption.threadLevel, 0U);  // the others keep their values
}

// Numbers a hand-edited or imported store may hold, the default each falls back to, and a number
// at the edge of the field's range that loads as it is.
struct RangeCase {
    std::string_view section, name;
    // "bad" must be refused on loading, "edge" must be kept, and "fallback" must equal the field's
    // default.
    std::uint32_t bad, edge, fallback;
};
// Not every check is a plain upper limit. "Maximal LogFile Size" has a lower one: 49 is refused
// and 50 kept. "Filter Date" refuses 3 although its default is 4. "Filter Attribute" refuses 0x10
// yet keeps the larger 0x81, so there the bits count and not the size.
constexpr RangeCase kRangeCases[] = {
    {"Encryption", "Encryption Type", 7, 0, 3},
    {"Encryption", "Encryption Mode", 2, 0, 1},
    {"Encryption", "Encryption Order", 2, 0, 1},
    {"Encryption", "Compression Type", 2, 0, 1},
    {"Encryption", "Output Mode", 2, 0, 1},
    {"Encryption", "Wipe Passes", 0, 1, 3},
    {"Decryption", "Wipe Passes", 99, 10, 3},
    {"Wipe", "Wipe Passes", 11, 1, 5},
    {"Encryption", "Mode Replace", 5, 4, 0},
    {"Encryption", "Mode Overwrite", 3, 2, 0},
    {"Decryption", "Mode OverWrite", 5, 4, 0},
    {"Decryption", "Create Folder", 4, 3, 0},
    {"Decryption", "Restore FileTime", 2, 1, 0},
    {"Encryption", "Thread Level", 0xFFFFFFFF, 0, 2},
    {"Decryption", "Logging Level", 3, 2, 1},
    {"Wipe", "Attributes Wipe", 8, 7, 0},
    {"Decryption", "Restore Attributes", 0x10, 0, 7},
    {"General", "Maximal LogFile Size", 49, 50, 32767},
    {"Filter Date", "Type", 3, 2, 4},
    {"Filter Size", "Type", 0, 1, 4},
    {"Filter Attribute", "Attribute", 0x10, 0x81, 167},
    {"Encryption", "Confirm Wipe", 2, 0, 1},
    {"Passwords", "Min Key Len", 33, 32, 6},
};

// Reads the field through the schema. Get returns a pointer into App().current; as_const makes it
// the pointer to const that std::get asks for, and a field of another type would make std::get
// throw. So this table may hold only numbers.
std::uint32_t Loaded(const RangeCase& c) {
    return *std::get<const std::uint32_t*>(
        FindSetting(c.section, c.name)->Get(std::as_const(App().current)));
}

// Builds the log line expected for a refused number, for example "Encryption\Encryption Type = 7
// is out of range; the default 3 is used instead" with its CR LF.
std::string RangeLine(const RangeCase& c) {
    return std::string(c.section) + "\\" + std::string(c.name) + " = " + std::to_string(c.bad) +
           " is out of range; the default " + std::to_string(c.fallback) + " is used instead\r\n";
}

TEST_F(SettingsStoreTest, NumbersOutOfRangeLoadAsDefaultsAndAreLogged) {
    ASSERT_TRUE(Install("secret"));
    // All bad values are stored first and loaded by one start, which also shows that one refused
    // number does not stop the loading of the next.
    for (const RangeCase& c : kRangeCases)
        ASSERT_TRUE(SaveRegValue(host_, RegRoot::App, c.section, c.name, RegDword(c.bad)));
    host_.errors.clear();
    ASSERT_TRUE(Start("secret"));
    for (const RangeCase& c : kRangeCases)
        EXPECT_EQ(Loaded(c), c.fallback) << c.section << "/" << c.name;
    // Logged once the log is open, not shown.
    EXPECT_TRUE(host_.errors.empty());
    // Set after Start, since loading replaces the current settings. The lines wait in
    // pendingLogLines until OpenProgramLog has a log to write them to.
    App().current.general.logFile = home_.dir() / "VAULX.LOG";
    App().current.encryption.temporaryFolder = home_.dir().path().string() + "/";
    ASSERT_TRUE(OpenProgramLog(host_, App()));
    CloseProgramLog(host_, App());
    const std::string log = ReadFile(home_.dir() / "VAULX.LOG");
    for (const RangeCase& c : kRangeCases)
        EXPECT_NE(log.find(RangeLine(c)), std::string::npos) << RangeLine(c) << log;
    // Counts the refusals in the whole log. As many as there are rows means that no number was
    // reported twice and that no setting outside the table was refused.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = log.find("is out of range", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, std::size(kRangeCases));
    // Opening the log used the waiting lines up; a second log would not repeat them.
    EXPECT_TRUE(App().pendingLogLines.empty());

    // The edges of each range load as stored, silently.
    for (const RangeCase& c : kRangeCases)
        ASSERT_TRUE(SaveRegValue(host_, RegRoot::App, c.section, c.name, RegDword(c.edge)));
    ASSERT_TRUE(Start("secret"));
    for (const RangeCase& c : kRangeCases)
        EXPECT_EQ(Loaded(c), c.edge) << c.section << "/" << c.name;
    EXPECT_TRUE(App().pendingLogLines.empty());
}

TEST_F(SettingsStoreTest, ImportedNumbersOutOfRangeAreStoredAsDefaults) {
    ASSERT_TRUE(Install("secret"));
    // The file gives three numbers of one section: 7 and 0x63, which is 99, are out of range, and
    // the mode 0 is in range.
    const std::string file = home_.dir() / "edited.reg";
    testing::WriteFile(
        file, "REGEDIT4\r\n\r\n[" + SectionKeyPath("Encryption") +
                  "]\r\n\"Encryption Type\"=dword:00000007\r\n"
                  "\"Wipe Passes\"=dword:00000063\r\n\"Encryption Mode\"=dword:00000000\r\n");
    ImportResult result;
    ASSERT_TRUE(ImportRegistry(host_, file, &result));
    // Refused numbers still count as imported values, since their defaults are stored: three
    // values, two of them clamped.
    EXPECT_EQ(result.values, 3U);
    EXPECT_EQ(result.clamped, 2U);
    const std::vector<std::string> lines = {
        "Encryption\\Encryption Type = 7 is out of range; the default 3 is used instead",
        "Encryption\\Wipe Passes = 99 is out of range; the default 3 is used instead"};
    // The import says so and logs it; the store holds what the program can act on.
    EXPECT_EQ(App().pendingLogLines, lines);
    EXPECT_NE(host_.infos.back().text.find(lines[0] + "\n" + lines[1]), std::string::npos);
    const RegKeys keys = ReadRegistryKeys();
    const RegValues& stored = keys.at(SectionKeyPath("Encryption"));
    // The store itself holds 3, not 7, so the next start finds nothing to complain about. That is
    // why the list of waiting lines is empty at the end.
    EXPECT_EQ(stored.at("Encryption Type"), RegDword(3));
    EXPECT_EQ(stored.at("Wipe Passes"), RegDword(3));
    ASSERT_TRUE(Start("secret"));
    EXPECT_EQ(App().current.encryption.encryptionType, 3U);
    EXPECT_EQ(App().current.encryption.wipePasses, 3U);
    EXPECT_EQ(App().current.encryption.encryptionMode, 0U); // in range: taken
    EXPECT_TRUE(App().pendingLogLines.empty());
}

TEST_F(SettingsStoreTest, PasswordChangeReprotectsEveryKeyAllOrNothing) {
    ASSERT_TRUE(Install("old pw"));
    const std::string bf(112, 'A');
    // Stores the key under the login key that Install left in App(). The 112 digits are a
    // full-length key for this cipher.
    ASSERT_TRUE(StoreKey(host_, bf, App().loginKey, kCodeBfCbc, App().current.passwords));
    ASSERT_TRUE(
        StoreKey(host_, "0123456789ABCDEF", App().loginKey, kCodeDesEcb, App().current.passwords));
    const std::string oldKey = LoginKeyFromPassword("old pw");
    const std::string newKey = LoginKeyFromPassword("new pw");

    // A damaged stored value stops the change before anything is written.
    RegKeys before = ReadRegistryKeys();
    // "XYZ" is neither hexadecimal nor of the right length, so it cannot be a protected key.
    ASSERT_EQ(UpdateRegistryKeys([](RegKeys& keys) {
                  keys.at(SectionKeyPath("Passwords"))["DES  CBC"] = RegString("XYZ");
              }),
              0);
    RegKeys damaged = ReadRegistryKeys();
    EXPECT_FALSE(ReprotectStoredKeys(host_, oldKey, newKey));
    // Compared with the damaged store, not with the one before: a change that fails must not even
    // touch the two good keys.
    EXPECT_EQ(ReadRegistryKeys(), damaged);
    // Puts the undamaged values back, so the second attempt starts from the same keys.
    ASSERT_EQ(UpdateRegistryKeys([&](RegKeys& keys) { keys = before; }), 0);

    ASSERT_TRUE(ReprotectStoredKeys(host_, oldKey, newKey));
    ASSERT_TRUE(Start("old pw"));
    EXPECT_FALSE(App().loggedIn);
    ASSERT_TRUE(Start("new pw"));
    EXPECT_TRUE(App().loggedIn);
    // The usable keys are the same as before the change; only their stored form depends on the
    // login key. A key that was never set stays empty.
    EXPECT_EQ(App().current.passwords.keys[kKeyBfCbc], bf);
    EXPECT_EQ(App().current.passwords.keys[kKeyDesEcb], "0123456789ABCDEF");
    EXPECT_EQ(App().current.passwords.keys[kKeyDesCbc], "");
}

TEST_F(SettingsStoreTest, ChangingTheLoginPasswordRefusesBadInputAndLeavesTheStoreAlone) {
    ASSERT_TRUE(Install("old pw 1"));
    ASSERT_TRUE(
        StoreKey(host_, "0123456789ABCDEF", App().loginKey, kCodeDesEcb, App().current.passwords));
    const RegKeys before = ReadRegistryKeys();
    // These rules demand at least 6 characters and at least 2 that are not letters, as the
    // messages below say.
    const PasswordRules rules{true, 6, true, 2};
    const struct {
        const char* old;
        const char* fresh;
        const char* confirmation;
        LoginChangeField focus;
        const char* message;
    } cases[] = {
        {"wrong pw", "new pw 22", "new pw 22", LoginChangeField::OldPassword, "Wrong Login Key"},
        {"old pw 1", "n 2", "n 2", LoginChangeField::NewPassword,
         "OnChange() : Key length must be in the range of (6 - 32) characters !"},
        {"old pw 1", "lettersonly", "lettersonly", LoginChangeField::NewPassword,
         "OnChange() : Key must contain at least 2 non-alphabetic characters!"},
        {"old pw 1", "new pw 22", "new pw 23", LoginChangeField::Confirmation,
         "OnChange() : Keys have to be the same !"},
    };
    // Each row breaks one rule and keeps those checked before it. "n 2" has 3 characters;
    // "lettersonly" is long enough but has letters alone; the last pair differs in its final
    // digit. The focus names the field the user has to correct, and a single error per row shows
    // that checking stops at the first fault.
    for (const auto& c : cases) {
        host_.errors.clear();
        const LoginChangeResult result =
            ChangeLoginPassword(host_, App(), c.old, c.fresh, c.confirmation, rules);
        EXPECT_FALSE(result.changed) << c.fresh;
        EXPECT_EQ(result.focus, c.focus) << c.fresh;
        ASSERT_EQ(host_.errors.size(), 1U) << c.fresh;
        EXPECT_EQ(host_.errors[0].caption, "OnChange()");
        EXPECT_EQ(host_.errors[0].text, c.message);
        EXPECT_EQ(ReadRegistryKeys(), before) << c.fresh;
    }
    // The login key in memory must stay too, or keys stored later would be protected with one that
    // the store does not know.
    EXPECT_EQ(App().loginKey, LoginKeyFromPassword("old pw 1"));
}

TEST_F(SettingsStoreTest, ChangingTheLoginPasswordReprotectsAndLogsAndTheOldOneNoLongerLogsIn) {
    ASSERT_TRUE(Install("old pw 1"));
    const std::string bf(112, 'C');
    ASSERT_TRUE(StoreKey(host_, bf, App().loginKey, kCodeBfEcb, App().current.passwords));
    auto log = CreateFileLog(host_, "", home_.dir().path().string());
    // The change writes its report to the program's log, so one has to be open. App() owns it from
    // here on.
    App().programLog = std::move(log);
    const LoginChangeResult result =
        ChangeLoginPassword(host_, App(), "old pw 1", "new pw 22", "new pw 22", PasswordRules{});
    ASSERT_TRUE(result.changed);
    EXPECT_EQ(App().loginKey, LoginKeyFromPassword("new pw 22"));
    ASSERT_EQ(host_.infos.size(), 1U);
    EXPECT_EQ(host_.infos[0].text, "Login key change successfully");
    // Read from the working file, as the log has not yet been merged into its final one.
    const std::string text = ReadFile(App().programLog->workingName);
    // The log shows the check values of the old and new login, neither the passwords nor the login
    // keys.
    EXPECT_NE(text.find(" : About changing the login key\r\nOld keys:\r\nLogin Key = " +
                        *LoginCheckValue(LoginKeyFromPassword("old pw 1"))),
              std::string::npos);
    EXPECT_NE(text.find("New keys:\r\nLogin Key = " +
                        *LoginCheckValue(LoginKeyFromPassword("new pw 22"))),
              std::string::npos);
    EXPECT_EQ(text.find(bf), std::string::npos); // never a usable key
    // Closed before Start, which resets App() and with it the log it owns.
    MergeAndCloseLogFile(host_, std::move(App().programLog), home_.dir() / "log.txt",
                         LogKind::ProgramLog);

    ASSERT_TRUE(Start("old pw 1"));
    EXPECT_FALSE(App().loggedIn);
    // The new password logs in and gives back the same usable key, so the key was protected anew
    // and not lost.
    ASSERT_TRUE(Start("new pw 22"));
    EXPECT_TRUE(App().loggedIn);
    EXPECT_EQ(App().current.passwords.keys[kKeyBfEcb], bf);
}

TEST_F(SettingsStoreTest, LogStoredKeysWritesStoredFormsOnly) {
    ASSERT_TRUE(Install("pw"));
    ASSERT_TRUE(
        StoreKey(host_, "0123456789ABCDEF", App().loginKey, kCodeDesCbc, App().current.passwords));
    auto log = CreateFileLog(host_, "", home_.dir().path().string());
    ASSERT_TRUE(LogStoredKeys(host_, log.get()));
    // Written in full while the log is still open, so it can be read before the merge below.
    std::string text = ReadFile(log->workingName);
    EXPECT_EQ(text.find("0123456789ABCDEF"), std::string::npos);
    EXPECT_TRUE(text.starts_with("Login Key = " + *LoginCheckValue(LoginKeyFromPassword("pw"))));
    // Protecting the same key with the same login key gives the same text again, which is why the
    // stored form can be computed here for comparison.
    EXPECT_NE(text.find("\r\nDES  CBC = " +
                        *ProtectKey(LoginKeyFromPassword("pw"), "0123456789ABCDEF", 2) + "\r\n"),
              std::string::npos);
    // Keys that are not set get a line as well, with nothing after the equals sign.
    EXPECT_NE(text.find("\r\nBF   IV = \r\nBF   ECB = \r\nBF   CBC = \r\n"), std::string::npos);
    MergeAndCloseLogFile(host_, std::move(log), home_.dir() / "log.txt", LogKind::ProgramLog);
}

TEST_F(SettingsStoreTest, ExportThenImportIntoAnEmptyStore) {
    ASSERT_TRUE(Install("pw"));
    // 9 differs from the default 5, so an import that merely restored defaults would be noticed.
    ASSERT_TRUE(SaveRegValue(host_, RegRoot::App, "Wipe", "Wipe Passes", RegDword(9)));
    const std::string all = home_.dir() / "all.reg", keysOnly = home_.dir() / "keys.reg";
    ASSERT_TRUE(ExportRegistry(host_, all, false));
    ASSERT_TRUE(ExportRegistry(host_, keysOnly, true));
    EXPECT_EQ(host_.infos.back().text, "Registry information exported");
    RegKeys original = ReadRegistryKeys();
    // An export of the keys alone holds one section, the passwords with the login check value.
    EXPECT_EQ(ParseRegistryText(ReadFile(keysOnly)).keys.size(), 1U);

    ::unlink(RegistryFilePath().c_str());
    ImportResult result;
    ASSERT_TRUE(ImportRegistry(host_, all, &result));
    EXPECT_EQ(result.skipped, 0U);
    // The whole store is compared, including the marker of the first run, so the import also makes
    // an empty store count as set up.
    EXPECT_EQ(ReadRegistryKeys(), original);

    // A file naming only other branches changes nothing there and is no import at all.
    testing::WriteFile(home_.dir() / "other.reg",
                       "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"x\"=dword:1\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Holmcrest]\n\"y\"=\"z\"\n");
    // Cleared, so the count of 0 below is from this import and not left over from the last.
    result = {};
    EXPECT_FALSE(ImportRegistry(host_, home_.dir() / "other.reg", &result));
    EXPECT_EQ(GetLastErrorNumber(), 7610);
    EXPECT_EQ(result.values, 0U);
    EXPECT_EQ(ReadRegistryKeys(), original);

    // An empty name gets a request to the user as an information message.
    EXPECT_FALSE(ExportRegistry(host_, "", true));
    EXPECT_EQ(host_.infos.back().text, "Please enter an output filename !");
    EXPECT_FALSE(ImportRegistry(host_, home_.dir() / "missing.reg"));
    EXPECT_EQ(GetLastErrorNumber(), 2014);
}

TEST_F(SettingsStoreTest, RegistryViewAfterFirstRunShowsEveryValueLastInsertedLast) {
    ASSERT_TRUE(Install("pw"));
    host_.errors.clear();
    const std::vector<RegistryViewSection> view = ReadRegistryView(host_);
    std::vector<std::string> names;
    for (const RegistryViewSection& s : view)
        names.push_back(s.name);
    // Later checks address sections by their position in this list: 3 is "Wipe", 6 "Filter Date",
    // 8 "Passwords" and 9 "UnInstall".
    EXPECT_EQ(names, (std::vector<std::string>{"General", "Encryption", "Decryption", "Wipe",
                                               "Filter Attribute", "Filter Size", "Filter Date",
                                               "Filter Name", "Passwords", "UnInstall"}));
    for (const RegistryViewSection& s : view) {
        EXPECT_TRUE(s.opened) << s.name;
        auto fields = SectionFields(s.name);
        // As many lines as fields, and below one line for each field, together rule out extra,
        // repeated and left-out lines.
        ASSERT_EQ(s.lines.size(), fields.size()) << s.name;
        for (const SettingField& f : fields)
            EXPECT_EQ(std::count_if(s.lines.begin(), s.lines.end(),
                                    [&](const std::string& l) {
                                        // The " = " belongs to the comparison, so a name that
                                        // merely begins like another does not count as a match.
                                        return l.starts_with(std::string(f.valueName) + " = ");
                                    }),
                      1)
                << s.name << "/" << f.valueName;
    }
    EXPECT_TRUE(host_.errors.empty());
    EXPECT_EQ(view[0].lines,
              (std::vector<std::string>{"LogFile = /start/VAULX.LOG", "KeyFile = /start/VAULX.KEY",
                                        "Mail Program = /usr/sbin/sendmail",
                                        "Mail Sender = ", "Update Server = https://www.example.com",
                                        "Home Page = https://www.example.com/vaultine/",
                                        "Order Address = orders@example.com",
                                        "Report Address = support@example.com",
                                        "Limit LogFile Size = 0", "Maximal LogFile Size = 32767"}));
    // Numbers before texts; the view's own order where it differs from the tables.
    const std::vector<std::string>& wipe = view[3].lines;
    // Needed before the next step, as end() - 7 is valid only if there are at least seven lines.
    ASSERT_GE(wipe.size(), 7U);
    EXPECT_EQ(
        std::vector<std::string>(wipe.end() - 7, wipe.end()),
        (std::vector<std::string>{"Apply Filter = 1", "Confirm Cancel = 1", "Recurse SubFolder = 1",
                                  "Load List = 0", "Save last Add Folder = 1",
                                  "ListFile = /start/VAULX.WIP", "Add Folder = /start"}));
    // The start time given to the defaults was 2026 12 2 15 10. This field is one year earlier,
    // with the third number and those after the 15 set to zero.
    EXPECT_EQ(view[6].lines[2], "From = 2025 12 0 15 0 0 0 0");
    EXPECT_TRUE(view[8].lines.front().starts_with("Login Key = "));
    EXPECT_EQ(view[8].lines.back(), "BF   IV = ");
    EXPECT_EQ(view[9].lines, std::vector<std::string>{"Installed = 1"});
}

TEST_F(SettingsStoreTest, RegistryViewShowsNumbersSignedAndLeavesOutWhatItCannotRead) {
    ASSERT_TRUE(Install("pw"));
    ASSERT_EQ(UpdateRegistryKeys([](RegKeys& keys) {
                  // 0xFFFFFFFF is shown as -1, because the view prints numbers as signed. The view
                  // shows what is stored and applies no range check.
                  keys.at(SectionKeyPath("General"))["Maximal LogFile Size"] = RegDword(0xFFFFFFFF);
                  keys.at(SectionKeyPath("General")).erase("KeyFile");
                  // A number stored as text is left out of its section, while the removed "Filter
                  // Size" section stays in the view but is marked as not opened.
                  keys.at(SectionKeyPath("Wipe"))["Wipe Passes"] = RegString("5");
                  keys.erase(SectionKeyPath("Filter Size"));
              }),
              0);
    host_.errors.clear();
    const std::vector<RegistryViewSection> view = ReadRegistryView(host_);
    // "KeyFile" is gone and the remaining lines keep their order.
    EXPECT_EQ(view[0].lines,
              (std::vector<std::string>{
                  "LogFile = /start/VAULX.LOG", "Mail Program = /usr/sbin/sendmail",
                  "Mail Sender = ", "Update Server = https://www.example.com",
                  "Home Page = https://www.example.com/vaultine/",
                  "Order Address = orders@example.com", "Report Address = support@example.com",
                  "Limit LogFile Size = 0", "Maximal LogFile Size = -1"}));
    EXPECT_EQ(std::count(view[3].lines.begin(), view[3].lines.end(), "Wipe Passes = 5"), 0);
    EXPECT_FALSE(view[5].opened);
    EXPECT_TRUE(view[5].lines.empty());
    // Each is reported by the store: two values and one section.
    ASSERT_EQ(host_.errors.size(), 3U);
    // The errors follow the order of the view: the value absent from "General", then the text in
    // "Wipe", and last the section that could not be opened.
    EXPECT_NE(host_.errors[0].text.find("CurrentVersion\\KeyFile"), std::string::npos);
    EXPECT_EQ(host_.errors[2].caption, "OpenRegKey()");
}

struct RefusedImport {
    const char* name;
    // A std::string and not a plain pointer, since some rows hold NUL bytes at which a C string
    // would end.
    std::string text;
    SettingsImport::Outcome outcome;
    std::string message; // after "ImportRegistry() : FILE "
};

TEST_F(SettingsStoreTest, ImportRefusesBadFilesAndLeavesTheStoreAsItWas) {
    ASSERT_TRUE(Install("pw"));
    const std::string general = "[" + SectionKeyPath("General") + "]\r\n";
    // A complete, acceptable export. It is cut for the "cut short" row and accepted whole further
    // down, so only the cut can be the cause of that refusal.
    const std::string good =
        "REGEDIT4\r\n\r\n" + general + "\"LogFile\"=\"/elsewhere/VAULX.LOG\"\r\n\r\n";
    const std::string passwords = "REGEDIT4\r\n\r\n[" + SectionKeyPath("Passwords") + "]\r\n";
    using O = SettingsImport::Outcome;
    // "cut short" loses its last 12 characters and ends inside the quoted path. In "binary" the
    // literal is split after \x7f, because the E that follows would otherwise be read as part of
    // the hexadecimal escape; the length 9 keeps the two NULs at its end.
    const RefusedImport cases[] = {
        {"no header", general + "\"LogFile\"=\"/x\"\r\n", O::NotAnExport,
         "is not a registry export file"},
        {"empty", "", O::NotAnExport, "is not a registry export file"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0",
                     9),
         O::NotAnExport, "is not a registry export file"},
        {"cut short", good.substr(0, good.size() - 12), O::Truncated,
         "ends in the middle of a line"},
        {"unreadable line", "REGEDIT4\r\n\r\n" + general + "\"KeyFile\"=\"/x\r\n", O::Unreadable,
         "cannot be read"},
        {"number as text",
         "REGEDIT4\r\n\r\n[" + SectionKeyPath("Wipe") + "]\r\n\"Wipe Passes\"=\"3\"\r\n",
         O::BadValue, "gives Wipe\\Wipe Passes a value of the wrong type or length"},
        {"path too long",
         "REGEDIT4\r\n\r\n" + general + "\"LogFile\"=\"" + std::string(260, 'a') + "\"\r\n",
         O::BadValue, "gives General\\LogFile a value"},
        {"short time",
         "REGEDIT4\r\n\r\n[" + SectionKeyPath("Filter Date") + "]\r\n\"From\"=hex:e9,07\r\n",
         O::BadValue, "gives Filter Date\\From a value"},
        {"no values", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Holmcrest]\r\n", O::NoValues,
         "holds no registry values"},
        {"only other programs' values",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=dword:1\r\n", O::NoSettings,
         "holds no settings of this program"},
        {"NUL inside a text",
         "REGEDIT4\r\n\r\n" + general + "\"LogFile\"=hex(1):2f,61,00,62,00\r\n", O::NulInText,
         "gives General\\LogFile a text with a NUL character inside it"},
        {"NUL inside a quoted text",
         "REGEDIT4\r\n\r\n" + general + "\"LogFile\"=\"/a" + std::string(1, '\0') + "b\"\r\n",
         O::NulInText, "gives General\\LogFile a text with a NUL"},
        {"empty login check value", passwords + "\"Login Key\"=\"\"\r\n", O::BadKey,
         "gives Passwords\\Login Key a value that is not a stored key or login check value"},
        {"login check value not hexadecimal",
         passwords + "\"Login Key\"=\"" + std::string(32, 'g') + "\"\r\n", O::BadKey,
         "gives Passwords\\Login Key a value that is not"},
        {"login check value too short",
         passwords + "\"Login Key\"=\"" + std::string(30, 'a') + "\"\r\n", O::BadKey,
         "gives Passwords\\Login Key a value that is not"},
        {"protected key too short", passwords + "\"DES  ECB\"=\"00112233\"\r\n", O::BadKey,
         "gives Passwords\\DES  ECB a value that is not"},
        {"protected key not hexadecimal",
         passwords + "\"BF   CBC\"=\"" + std::string(112, 'x') + "\"\r\n", O::BadKey,
         "gives Passwords\\BF   CBC a value that is not"},
    };
    const RegKeys before = ReadRegistryKeys();
    for (const RefusedImport& c : cases) {
        // Each text is checked twice: directly, for the exact outcome, and through a file, for the
        // message and the untouched store.
        SettingsImport checked = CheckSettingsImport(c.text);
        EXPECT_EQ(checked.outcome, c.outcome) << c.name;
        // A refused file hands over no values at all, not even the good ones read before the
        // fault.
        EXPECT_TRUE(checked.values.empty()) << c.name;
        const std::string file = home_.dir() / "bad.reg";
        testing::WriteFile(file, c.text);
        EXPECT_FALSE(ImportRegistry(host_, file)) << c.name;
        ASSERT_FALSE(host_.errors.empty());
        EXPECT_EQ(host_.errors.back().caption, "ImportRegistry()") << c.name;
        EXPECT_NE(host_.errors.back().text.find(c.message), std::string::npos)
            << c.name << ": " << host_.errors.back().text;
        EXPECT_NE(host_.errors.back().text.find("nothing was imported"), std::string::npos);
        EXPECT_EQ(ReadRegistryKeys(), before) << c.name;
    }
    EXPECT_EQ(CheckSettingsImport(cases[4].text).line, 4U);
    EXPECT_EQ(CheckSettingsImport(good).outcome, O::Accepted);
    // Stored keys that can be ones go in: of their full length in either case, or empty.
    EXPECT_EQ(
        CheckSettingsImport(passwords + "\"DES  ECB\"=\"00112233aabbCCDD\"\r\n\"BF   IV\"=\"\"\r\n")
            .outcome,
        O::Accepted);
    // Trailing NULs end a text; they cut nothing.
    EXPECT_EQ(
        CheckSettingsImport("REGEDIT4\r\n\r\n" + general + "\"LogFile\"=hex(1):2f,61,00,00\r\n")
            .outcome,
        O::Accepted);
}

TEST_F(SettingsStoreTest, ImportTooLargeIsRefusedBeforeItIsRead) {
    ASSERT_TRUE(Install("pw"));
    const RegKeys before = ReadRegistryKeys();
    const std::string file = home_.dir() / "huge.reg";
    const std::string general = "[" + SectionKeyPath("General") + "]\r\n";
    // A valid export but for its size: blank lines past the limit.
    testing::WriteFile(file, "REGEDIT4\r\n\r\n" + general + "\"LogFile\"=\"/x\"\r\n" +
                                 std::string(kMaxSettingsImportBytes, '\n'));
    // The blank lines alone reach the limit, so with the header and the setting the file is over
    // it.
    EXPECT_FALSE(ImportRegistry(host_, file));
    EXPECT_NE(host_.errors.back().text.find("is larger than 1048576 bytes"), std::string::npos)
        << host_.errors.back().text;
    EXPECT_EQ(ReadRegistryKeys(), before);
    // The same through a pipe, whose size is known only while reading it.
    const std::string fifo = home_.dir() / "pipe.reg";
    // A pipe reports no useful size beforehand, so the limit has to hold while the data is being
    // read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that stops early must not kill the writer with SIGPIPE.
    auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    // Opening a pipe waits until its other end is opened too, so the writer needs a thread of its
    // own; in a single thread, either side would wait forever.
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        const std::string head = "REGEDIT4\r\n\r\n";
        // Header and newlines together are one byte more than the limit, the smallest size that
        // must be refused.
        out << head << std::string(kMaxSettingsImportBytes + 1 - head.size(), '\n');
    });
    EXPECT_FALSE(ImportRegistry(host_, fifo));
    // Joined before the old signal handling returns, since the thread may still be writing to a
    // pipe that nobody reads.
    writer.join();
    std::signal(SIGPIPE, oldPipe);
    EXPECT_NE(host_.errors.back().text.find("is larger than"), std::string::npos);
    EXPECT_EQ(ReadRegistryKeys(), before);
}

TEST_F(SettingsStoreTest, ImportOfANewLoginCheckValueSaysSo) {
    ASSERT_TRUE(Install("pw"));
    const std::string file = home_.dir() / "login.reg";
    const std::string other = *LoginCheckValue(LoginKeyFromPassword("another password"));
    const std::string own = *LoginCheckValue(LoginKeyFromPassword("pw"));
    const std::string line = "The login password is now the one of the imported file.";
    // The cast to unsigned char is required: std::tolower is undefined for negative values other
    // than EOF.
    auto lowerCase = [](std::string text) {
        for (char& ch : text)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    struct Case {
        std::string checkValue;
        bool changed;
        std::string stored;
    } const cases[] = {{own, false, own},
                       {other, true, other},
                       // The same check value in lower case is the same password.
                       {lowerCase(other), false, other}};
    // The rows build on each other. The second puts the other check value in the store, so the
    // third brings the same one in lower case and must not count as a change. The store still
    // holds the form it had.
    for (const Case& c : cases) {
        testing::WriteFile(file, "REGEDIT4\r\n\r\n[" + SectionKeyPath("Passwords") +
                                     "]\r\n\"Login Key\"=\"" + c.checkValue + "\"\r\n");
        ImportResult result;
        ASSERT_TRUE(ImportRegistry(host_, file, &result)) << c.checkValue;
        EXPECT_EQ(result.loginChanged, c.changed) << c.checkValue;
        EXPECT_EQ(host_.infos.back().text.find(line) != std::string::npos, c.changed)
            << host_.infos.back().text;
        EXPECT_EQ(ReadRegistryKeys().at(SectionKeyPath("Passwords")).at("Login Key"),
                  RegString(c.stored));
    }
}

TEST_F(SettingsStoreTest, ExportGoesOnlyToARegularFileOrANewNameNeverTheStore) {
    ASSERT_TRUE(Install("pw"));
    const RegKeys before = ReadRegistryKeys();
    const std::string storeText = ReadFile(RegistryFilePath());
    const std::string fifo = home_.dir() / "fifo.reg", link = home_.dir() / "link.reg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link leads to the store, so comparing names would not be enough to notice that an export
    // through it would overwrite the settings.
    ASSERT_EQ(::symlink(RegistryFilePath().c_str(), link.c_str()), 0);
    struct Case {
        std::string target;
        const char* message;
    } const cases[] = {
        {RegistryFilePath(), "is the settings store itself"},
        {link, "is the settings store itself"},
        {fifo, "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {home_.dir().path(), "is not a regular file"},
    };
    for (const Case& c : cases) {
        // Both kinds of export are tried, as either would destroy the target.
        for (bool keysOnly : {true, false}) {
            EXPECT_FALSE(ExportRegistry(host_, c.target, keysOnly)) << c.target;
            EXPECT_NE(host_.errors.back().text.find(c.message), std::string::npos)
                << c.target << ": " << host_.errors.back().text;
        }
    }
    // Compared as text as well as by keys, so even a rewrite with the same values would show if it
    // changed a byte.
    EXPECT_EQ(ReadFile(RegistryFilePath()), storeText);
    EXPECT_EQ(ReadRegistryKeys(), before);
    struct stat st {};
    // lstat looks at the entry itself and does not follow links. It shows that the pipe and the
    // link are still there and were not replaced by a file.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A new name and an old export are written for their owner alone, whatever the umask.
    const mode_t mask = ::umask(0022);
    const std::string fresh = home_.dir() / "fresh.reg", old = home_.dir() / "old.reg";
    testing::WriteFile(old, "old");
    ::chmod(old.c_str(), 0644);
    for (const std::string& target : {fresh, old}) {
        ASSERT_TRUE(ExportRegistry(host_, target, false)) << target;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask 07777 also covers the set-user, set-group and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0600U) << target;
    }
    ::umask(mask);
}

TEST_F(SettingsStoreTest, ImportLeavesOutOtherProgramsAndTakesNamesInAnyCase) {
    ASSERT_TRUE(Install("pw"));
    // Mixes a setting of this program in lower case, an unknown value beside it, another program's
    // value, and keys without values.
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Holmcrest]\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Holmcrest\\Vaultine\\CurrentVersion]\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Holmcrest\\Ledger\\CurrentVersion\\General]\r\n"
        "\"LogFile\"=\"/ledger.log\"\r\n\r\n"
        "[hkey_current_user\\software\\holmcrest\\vaultine\\currentversion\\wipe]\r\n"
        "\"wipe passes\"=dword:00000007\r\n\"Colour\"=dword:00000001\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\r\n";
    const SettingsImport checked = CheckSettingsImport(text);
    ASSERT_EQ(checked.outcome, SettingsImport::Outcome::Accepted);
    // A value left out is listed with its full path, a foreign key without values by the key
    // alone. The two empty keys above this program's sections are not listed.
    EXPECT_EQ(
        checked.leftOut,
        (std::vector<std::string>{
            "HKEY_CURRENT_USER\\Software\\Holmcrest\\Ledger\\CurrentVersion\\General\\LogFile",
            "hkey_current_user\\software\\holmcrest\\vaultine\\currentversion\\wipe\\Colour",
            "HKEY_LOCAL_MACHINE\\Software\\Other"}));
    const std::string file = home_.dir() / "mixed.reg";
    testing::WriteFile(file, text);
    ImportResult result;
    ASSERT_TRUE(ImportRegistry(host_, file, &result));
    // One value is taken, "wipe passes"; the three skipped ones are those listed above.
    EXPECT_EQ(result.values, 1U);
    EXPECT_EQ(result.skipped, 3U);
    EXPECT_NE(host_.infos.back().text.find(
                  "Left out, not a setting of this program: HKEY_LOCAL_MACHINE\\Software\\Other"),
              std::string::npos);
    RegKeys keys = ReadRegistryKeys();
    // Found under its usual spelling, although the file wrote the section and the name in lower
    // case.
    EXPECT_EQ(keys.at(SectionKeyPath("Wipe")).at("Wipe Passes"), RegDword(7));
    EXPECT_EQ(keys.at(SectionKeyPath("Wipe")).count("Colour"), 0U);
    EXPECT_EQ(keys.count("HKEY_CURRENT_USER\\Software\\Holmcrest\\Ledger\\CurrentVersion\\General"),
              0U);
    // The other program's "LogFile" also stood in a section called "General", but must not end up
    // in this one.
    EXPECT_EQ(keys.at(SectionKeyPath("General")).at("LogFile"), RegString("/start/VAULX.LOG"));
}

TEST_F(SettingsStoreTest, AnExportImportedOnAFreshStoreGivesTheSameSettings) {
    ASSERT_TRUE(Install("pw"));
    // These values all differ from their defaults, so equal settings at the end can only have come
    // through the file.
    ASSERT_TRUE(SaveRegValue(host_, RegRoot::App, "Wipe", "Wipe Passes", RegDword(9)));
    ASSERT_TRUE(
        SaveRegValue(host_, RegRoot::App, "Encryption", "Extension Name", RegString("enc")));
    ASSERT_TRUE(SaveRegValue(host_, RegRoot::App, "Filter Name", "Name", RegString("*.txt")));
    ASSERT_TRUE(
        StoreKey(host_, "0123456789ABCDEF", App().loginKey, kCodeDesCbc, App().current.passwords));
    // Loads the stored values into App(), as the lines above changed the store. The copy taken
    // next outlives the following starts, which replace App().current.
    ASSERT_TRUE(Start("pw"));
    const Settings exported = App().current;
    const std::string all = home_.dir() / "all.reg", keys = home_.dir() / "keys.reg";
    ASSERT_TRUE(ExportRegistry(host_, all, false));
    ASSERT_TRUE(ExportRegistry(host_, keys, true));

    // Another machine: its own first run under its own password.
    ::unlink(RegistryFilePath().c_str());
    Fresh();
    ASSERT_TRUE(Install("other"));
    ASSERT_TRUE(ImportRegistry(host_, all));
    // The start goes through, but the check value of "other" was replaced by the imported one, so
    // this password no longer logs in.
    ASSERT_TRUE(Start("other"));
    EXPECT_FALSE(App().loggedIn); // the login came with the settings
    ASSERT_TRUE(Start("pw"));
    // All settings are compared at once, including the usable key, which can be recovered because
    // its login came along.
    EXPECT_EQ(App().current, exported);

    // The keys alone carry the key and its login, and nothing else.
    ::unlink(RegistryFilePath().c_str());
    Fresh();
    ASSERT_TRUE(Install("other"));
    ASSERT_TRUE(ImportRegistry(host_, keys));
    ASSERT_TRUE(Start("pw"));
    EXPECT_EQ(App().current.passwords.keys[kKeyDesCbc], "0123456789ABCDEF");
    // 5 and "vaulx" are the defaults of the second first run; the 9 and "enc" set earlier were not
    // in this file.
    EXPECT_EQ(App().current.wipe.wipePasses, 5U);
    EXPECT_EQ(App().current.encryption.extensionName, "vaulx");
}

// Logging out forgets the login key and takes the defaults; the stored values stay in the store
// for the next login.
TEST_F(SettingsStoreTest, LogOutForgetsTheKeyAndTakesTheDefaults) {
    ASSERT_TRUE(Install("secret"));
    ASSERT_TRUE(App().loggedIn);
    // Changed in memory only, so the values after logging out must come from the defaults and
    // cannot have been read from the store.
    App().current.wipe.wipePasses = App().defaults.wipe.wipePasses + 1;
    App().current.passwords.keys[0] = "0123456789ABCDEF";
    LogOut(App());
    EXPECT_FALSE(App().loggedIn);
    // Without the login key the stored keys cannot be turned back into usable ones, so it has to
    // go together with them.
    EXPECT_TRUE(App().loginKey.empty());
    EXPECT_EQ(App().current.wipe.wipePasses, App().defaults.wipe.wipePasses);
    EXPECT_EQ(App().current.passwords.keys[0], App().defaults.passwords.keys[0]);
    EXPECT_TRUE(ReadStoredLoginCheck(host_).has_value()); // the store is as it was
}

TEST_F(SettingsStoreTest, ExportOfAnEmptyStoreIsRefused) {
    // No Install came before, so there is no store. The export must notice this before it creates
    // its target, or an empty file would be left behind.
    EXPECT_FALSE(ExportRegistry(host_, home_.dir() / "none.reg", false));
    ASSERT_FALSE(host_.errors.empty());
    EXPECT_EQ(host_.errors.back().text,
              "ExportRegistry() : there are no stored settings to export.");
    EXPECT_FALSE(std::filesystem::exists(home_.dir() / "none.reg"));
}

} // namespace
} // namespace vaultine
