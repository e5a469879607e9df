/*
 * Checks the settings store on disk: handles that collect values and write them on closing, the
 * one-time set-up guarded by InitUser, and the choice of the folder the store lives in. Most tests
 * use a configuration home of their own, so they start with an empty store. Those about races and
 * about users without a home fork child processes, which hand their result back through the exit
 * code. Failures are read from the recording host and the last error number.
 */
#include "core/config/registry_store.h"

#include "core/config/app_state.h"
#include "core/config/file_type.h"
#include "core/host/report.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/text/string_ids.h"
#include "support/config_home.h"
#include "support/recording_host.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vaultine {
namespace {

using testing::RecordingHost;
using testing::ScopedConfigHome;
using testing::ScopedEnv;

TEST(RegistryStore, WritesReachTheFileOnlyOnFlushAndKeepModes) {
    ScopedConfigHome home;
    RecordingHost host;
    RegKey key;
    ASSERT_TRUE(CreateRegKey(host, key, RegRoot::App, "General"));
    ASSERT_TRUE(SetRegValue(host, key, "LogFile", RegString("/x/VAULX.LOG")));
    // SetRegValue has only changed the handle so far; CloseRegKey below is what writes the file. A
    // caller that ignores the result of closing would miss a failed write.
    EXPECT_FALSE(std::filesystem::exists(RegistryFilePath()));
    ASSERT_TRUE(CloseRegKey(host, key));

    struct stat st {};
    ASSERT_EQ(::stat(RegistryFilePath().c_str(), &st), 0);
    // The store holds protected keys, so the file and its folder are open to their owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    ASSERT_EQ(::stat(RegistryFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700);
    EXPECT_EQ(RegistryFolder(), home.dir().path().string() + "/Holmcrest/Vaultine");

    RegKey reader;
    ASSERT_TRUE(OpenRegKey(host, reader, "General"));
    RegData data;
    ASSERT_TRUE(QueryRegValue(host, reader, "LogFile", kRegSz, 260, data));
    EXPECT_EQ(data, RegString("/x/VAULX.LOG"));
    EXPECT_TRUE(host.errors.empty());
}

TEST(RegistryStore, FailuresNameTheirPathsAndNumbers) {
    ScopedConfigHome home;
    RecordingHost host;
    RegKey key;
    EXPECT_FALSE(OpenRegKey(host, key, "Encryption"));
    // The key was not created yet, and errno 2 in the text is ENOENT. The number 2036 is for
    // opening a key, 2037 further down for reading a value.
    EXPECT_EQ(GetLastErrorNumber(), 2036);
    EXPECT_EQ(host.errors.back().caption, "OpenRegKey()");
    EXPECT_EQ(host.errors.back().text,
              "OpenRegKey() : RegOpenKeyEx() failed for key "
              "Software\\Holmcrest\\Vaultine\\CurrentVersion\\Encryption with errno 2");

    ASSERT_TRUE(SaveRegValue(host, RegRoot::App, "Encryption", "Logging Level", RegDword(1)));
    ASSERT_TRUE(
        SaveRegValue(host, RegRoot::App, "Encryption", "Long", RegString(std::string(300, 'x'))));
    ASSERT_TRUE(SaveRegValue(host, RegRoot::App, "Encryption", "Flag as text", RegString("1")));
    ASSERT_TRUE(OpenRegKey(host, key, "Encryption"));
    RegData data;
    struct Case {
        const char* name;
        std::uint32_t type;
        std::uint32_t size;
        long err;
    } const cases[] = {
        {"Logging Level", kRegSz, 260, 0}, // stored as a number, asked as text
        {"Flag as text", kRegDword, 4, 0}, // the other way round
        {"Long", kRegSz, 260, 34},         // longer than the reader's buffer
        {"Missing", kRegDword, 4, 2},
    };
    // A value of the wrong type fails with errno 0, as no system call went wrong; a text of 300
    // characters does not fit in 260 and gives 34 (ERANGE); an absent name gives 2. The message
    // puts the value's name, not the section, at the end of the key path.
    for (const Case& c : cases) {
        EXPECT_FALSE(QueryRegValue(host, key, c.name, c.type, c.size, data)) << c.name;
        EXPECT_EQ(GetLastErrorNumber(), 2037);
        EXPECT_EQ(host.errors.back().text,
                  std::string("QueryRegValue() : RegQueryKeyEx() failed for key "
                              "Software\\Holmcrest\\Vaultine\\CurrentVersion\\") +
                      c.name + " with errno " + std::to_string(c.err) +
                      " ! Loading default application value !");
    }
    // The same value asked for with its own type is read, so the first case above failed because
    // of the type alone.
    EXPECT_TRUE(QueryRegValue(host, key, "Logging Level", kRegDword, 4, data));
}

TEST(RegistryStore, TwoHandlesNeverLoseEachOthersValues) {
    ScopedConfigHome home;
    RecordingHost host;
    RegKey a, b;
    ASSERT_TRUE(CreateRegKey(host, a, RegRoot::App, "General"));
    ASSERT_TRUE(CreateRegKey(host, b, RegRoot::App, "General"));
    // Both handles were opened before either was written. If closing b wrote back the whole key as
    // b first saw it, the A written by closing a would be lost; each close has to merge its own
    // changes into the file as it is then.
    SetRegValue(host, a, "A", RegDword(1));
    SetRegValue(host, b, "B", RegDword(2));
    ASSERT_TRUE(CloseRegKey(host, a));
    ASSERT_TRUE(CloseRegKey(host, b));
    RegKeys keys = ReadRegistryKeys();
    const RegValues& v = keys.at(SectionKeyPath("General"));
    EXPECT_EQ(v.at("A"), RegDword(1));
    EXPECT_EQ(v.at("B"), RegDword(2));
}

TEST(RegistryStore, HandEditedNonsenseLoadsWhatItCan) {
    ScopedConfigHome home;
    RecordingHost host;
    ASSERT_TRUE(SaveRegValue(host, RegRoot::App, "General", "KeyFile", RegString("/k")));
    std::string text = testing::ReadFile(RegistryFilePath());
    // The junk is appended after a valid store, so it falls into the last section. "KeyFile"
    // before it must still load, and the bad number must count as absent, not as zero.
    testing::WriteFile(RegistryFilePath(), text + "\"junk\"=dword:nothex\n\xff\xfe garbage\n");
    RegKey key;
    ASSERT_TRUE(OpenRegKey(host, key, "General"));
    RegData data;
    EXPECT_TRUE(QueryRegValue(host, key, "KeyFile", kRegSz, 260, data));
    EXPECT_FALSE(QueryRegValue(host, key, "junk", kRegDword, 4, data));
}

TEST(RegistryStore, UnreadableStoreIsNeverReplaced) {
    ScopedConfigHome home;
    RecordingHost host;
    ASSERT_TRUE(SaveRegValue(host, RegRoot::App, "General", "KeyFile", RegString("/k")));
    // Something that cannot be read as text stands where the store is: keep it, fail the write.
    std::filesystem::rename(RegistryFilePath(), home.dir() / "saved");
    // A directory cannot be read as a file even by root, so this case works for whichever user
    // runs the tests. It must be told apart from an absent store, which a write may simply create.
    std::filesystem::create_directory(RegistryFilePath());
    EXPECT_FALSE(SaveRegValue(host, RegRoot::App, "General", "LogFile", RegString("/l")));
    EXPECT_EQ(GetLastErrorNumber(), 2035);
    EXPECT_TRUE(std::filesystem::is_directory(RegistryFilePath()));
}

// Writes the marker InitUser looks for. A set-up should do this as its last step, since with the
// marker in place later starts skip the set-up.
bool InstalledMarker(Host& host) {
    return SaveRegValue(host, RegRoot::App, "UnInstall", "Installed", RegDword(1));
}

TEST(InitUser, RunsTheSetUpOnlyWhileTheMarkerIsMissing) {
    ScopedConfigHome home;
    RecordingHost host;
    ResetAppState();
    int setups = 0;
    // A set-up that fails leaves no marker: the next start runs it again.
    EXPECT_FALSE(InitUser(host, App(), [&] { return ++setups, false; }));
    EXPECT_TRUE(App().firstRun);
    // Forgets the state in memory as a new process would, while the store on disk stays. firstRun
    // must therefore be worked out again from the marker.
    ResetAppState();
    EXPECT_TRUE(InitUser(host, App(), [&] { return ++setups, InstalledMarker(host); }));
    EXPECT_TRUE(App().firstRun);
    ResetAppState();
    EXPECT_TRUE(InitUser(host, App(), [&] { return ++setups, true; }));
    EXPECT_FALSE(App().firstRun);
    // The third set-up would have succeeded, but the marker was there, so it was never called.
    EXPECT_EQ(setups, 2);
    ResetAppState();
}

TEST(InitUser, TwoProcessesRacingRunTheSetUpExactlyOnce) {
    ScopedConfigHome home;
    std::string counter = home.dir() / "setups";
    // Runs in a forked process and does not return: _exit ends it without running the destructors
    // of objects copied from the parent, and without going on with the parent's tests.
    auto child = [&] {
        RecordingHost host;
        bool ok = InitUser(host, App(), [&] {
            // Count set-ups in a file and take long enough for the other process to arrive.
            std::FILE* f = std::fopen(counter.c_str(), "a");
            std::fputs("x", f);
            std::fclose(f);
            ::usleep(200000);
            // The marker is written after the pause, so a second process that did not wait for the
            // first would still find it absent and add its own "x".
            return InstalledMarker(host);
        });
        _exit(ok ? 0 : 1);
    };
    pid_t first = ::fork();
    if (first == 0)
        child();
    pid_t second = ::fork();
    if (second == 0)
        child();
    int status1 = 0, status2 = 0;
    ::waitpid(first, &status1, 0);
    ::waitpid(second, &status2, 0);
    // Both must succeed: the process that waited finds the store set up and goes on as on a normal
    // start.
    EXPECT_EQ(WEXITSTATUS(status1), 0);
    EXPECT_EQ(WEXITSTATUS(status2), 0);
    EXPECT_EQ(testing::ReadFile(counter), "x");
}

TEST(HomeFolder, ComesFromThePasswordDatabaseWhenHomeIsUnsetOrEmpty) {
    ScopedEnv home("HOME"), config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || !*entry->pw_dir)
        GTEST_SKIP() << "this user has no home in the password database";
    const std::string own = entry->pw_dir;
    // The null pointer stands for HOME unset and "" for HOME set but empty; both have to lead to
    // the password database. The cast gives both list elements the same type.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value)
            ::setenv("HOME", value, 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(GetHomeFolder(), own);
        EXPECT_EQ(RegistryFolder(), own + "/.config/Holmcrest/Vaultine");
        EXPECT_EQ(RegistryFilePath(), own + "/.config/Holmcrest/Vaultine/registry.reg");
        EXPECT_EQ(DataHome(), own + "/.local/share");
    }
    ::setenv("HOME", "/home/elsewhere", 1);
    // A HOME with a value wins over the password database.
    EXPECT_EQ(GetHomeFolder(), "/home/elsewhere");
    EXPECT_EQ(RegistryFolder(), "/home/elsewhere/.config/Holmcrest/Vaultine");
    EXPECT_EQ(DataHome(), "/home/elsewhere/.local/share");
}

TEST(HomeFolder, WithoutOneNothingIsWrittenAndTheFailureIsReported) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become a user the password database does not know";
    uid_t stranger = 61000;
    // Looks upward from 61000 for a user number without an entry, since even this one may be taken
    // on some machine.
    while (::getpwuid(stranger))
        ++stranger;
    // Noted first, because other programs may already have made these folders in /tmp. Only if
    // they were absent before can their presence afterwards be blamed on this test.
    const bool sharedConfigBefore = std::filesystem::exists("/tmp/.config/Holmcrest");
    const bool sharedDataBefore = std::filesystem::exists("/tmp/.local/share/applications");
    const std::string expected =
        FormatFailure("InitUser", text::kErrNoHomeFolder, {static_cast<unsigned long>(stranger)});
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    pid_t child = ::fork();
    if (child == 0) {
        // Exit code bits name what went wrong; gtest cannot report from a child.
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        // The group must change first: after setuid the process no longer has the right to change
        // it.
        if (::setgid(stranger) != 0 || ::setuid(stranger) != 0)
            _exit(64);
        RecordingHost host;
        int failed = 0;
        if (GetHomeFolder() || !RegistryFolder().empty() || !RegistryFilePath().empty() ||
            !DataHome().empty())
            failed |= 1;
        bool setUp = false;
        // The callback records that it was called, so the check catches a set-up that ran as well
        // as an InitUser that reported success.
        if (InitUser(host, App(), [&] { return setUp = true; }) || setUp)
            failed |= 2;
        if (host.errors.size() != 1 || host.errors[0].text != expected)
            failed |= 4;
        RegKey key;
        if (CreateRegKey(host, key, RegRoot::App, "General") ||
            SaveRegValue(host, RegRoot::App, "General", "LogFile", RegString("/l")))
            failed |= 8;
        if (RegisterFileType(host, "/opt/vaultine/bin/vaultine") ||
            host.errors.back().caption != "RegisterFileType()")
            failed |= 16;
        // The bits 1, 2, 4, 8 and 16 add up to at most 31, so no mix of failures looks like 64,
        // the code for a change of user that was refused. For example, 5 means that checks 1 and 4
        // failed.
        _exit(failed);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 64)
        GTEST_SKIP() << "this machine does not let root become another user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (!sharedConfigBefore) {
        EXPECT_FALSE(std::filesystem::exists("/tmp/.config/Holmcrest"));
    }
    if (!sharedDataBefore) {
        EXPECT_FALSE(std::filesystem::exists("/tmp/.local/share/applications"));
    }
}

} // namespace
} // namespace vaultine
