// "Wipe On Success" takes only what the job has safely put elsewhere, and runs writing one
// container wait for each other.
#include "core/container/decode.h"
#include "core/container/encode.h"
#include "core/container/listing.h"
#include "core/jobs/decryption.h"
#include "core/jobs/encryption.h"

#include "core/host/abort_flag.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/select/folder_scan.h"
#include "core/text/string_ids.h"
#include "support/containers.h"
#include "support/job_fixture.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>

namespace vaultine {
namespace {

namespace fs = std::filesystem;
using testing::Content;
using testing::Dec;
using testing::DecryptAll;
using testing::Enc;
using testing::HandContainer;
using testing::JobFixture;
using testing::kKey;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Every entry of the container, chosen with the offsets of `mode`.
OutputGroups ChooseAll(JobFixture& f, const std::string& container, std::uint32_t mode) {
    // The planner takes a list of containers, so the single path is wrapped in an array of one. A
    // plan that fails is recorded as a test failure and gives back empty groups, so the empty
    // optional is never dereferenced and the caller goes on.
    const std::string containers[] = {container};
    std::optional<DecryptionPlan> plan = PlanDecryption(f.host, containers, mode);
    EXPECT_TRUE(plan);
    return plan ? std::move(plan->groups) : OutputGroups();
}

// DecryptJob returns true in each case, so an entry left behind does not fail the job. What
// differs is whether the container survives with its bytes unchanged, whether notWiped names it,
// and how many entries count as not restored.
TEST(WipeOnSuccess, AContainerGoesOnlyWhenEveryEntryCameBackChecked) {
    struct Case {
        // The text also drives the set-up: the branches below match its opening words, so
        // rewording a case changes what is built for it.
        const char* what;
        bool wiped;
        // This is not the reverse of wiped. An entry not chosen and a plain entry with a wrong
        // check value both keep the container, yet count 0 here.
        std::uint32_t notRestored;
    } const cases[] = {
        {"every entry restored", true, 0},
        {"wrong key, the target exists and is kept", false, 1},
        {"an entry not chosen", false, 0},
        {"a name that climbs out", false, 1},
        {"an entry of an unknown type", false, 1},
        {"the container is its own entry's target", false, 1},
        {"a plain entry whose check value does not match", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir.path() / "out");
        const std::string what = c.what;
        std::string container = dir / "c.vaulx";
        JobFixture f;
        DecryptionSettings d = Dec(dir / "out", kRestoreNone);
        d.wipeOnSuccess = 1;
        d.wipePasses = 1;
        OutputGroups selection;
        if (what.starts_with("wrong key")) {
            // A second fixture writes the container, so that its key stays apart from the one
            // given to f for decryption.
            JobFixture e;
            e.SetKey(kKey);
            WriteFile(dir / "doc.txt", "the only copy");
            EncryptionSettings s = Enc(3, 1, 0, 1);
            s.archiveName = container;
            FileList sel = e.Select({dir / "doc.txt"});
            ASSERT_TRUE(EncryptToArchive(e.ctx, sel, s));
            WriteFile(dir / "out/doc.txt", "stale");
            f.SetKey(std::string(112, 'B'));
            d.modeOverwrite = 1;
            selection = ChooseAll(f, container, kRestoreNone);
        } else if (what.starts_with("the container")) {
            // The container moves into the output folder and its one entry bears its own name, so
            // the entry's target, out/c.vaulx, is the file being read.
            container = dir / "out/c.vaulx";
            HandContainer(container, {{"c.vaulx", "would replace its own container"}});
            selection = ChooseAll(f, container, kRestoreNone);
        } else {
            // The callback can alter each entry's header by index, so a case spoils one entry and
            // leaves the other as it was.
            HandContainer(container, {{"a.txt", "alpha"}, {"../../b.txt", "beta"}}, false,
                          [&](EntryHeader& h, std::size_t i) {
                              // Type 7 lies just above the types that IsDecodableType accepts, 0
                              // to 6.
                              if (i == 1 && what.starts_with("an entry of"))
                                  h.encryptionType = 7;
                              // Flipping the lowest bit gives a different check value whatever the
                              // right one is.
                              if (i == 0 && what.starts_with("a plain"))
                                  h.checkValue ^= 1;
                          });
            selection = ChooseAll(f, container, kRestoreMaximal);
            // The offsets in the selection were chosen for this mode, so the settings have to name
            // the same one.
            d.createFolder = kRestoreMaximal;
            // The entry leaves only the selection and stays in the container, which would be lost
            // with it if the container were wiped.
            if (what.starts_with("an entry not"))
                RemoveNameFromGroups("../../b.txt", selection);
            // Each "../" takes three characters, so offset 6 leaves "b.txt". Every case but the
            // climbing one gets this, otherwise the name would be a second reason to keep the
            // container and hide the one being tested.
            if (!what.starts_with("a name"))
                for (OutputGroup& g : selection)
                    for (GroupName& n : g.names)
                        if (n.name == "../../b.txt")
                            n.keptOffset = 6; // "b.txt": below the output folder
        }
        // The bytes are taken before the job because a file could still exist after its content
        // had been overwritten.
        const std::string before = ReadFile(container);
        EXPECT_TRUE(DecryptJob(f.ctx, selection, d))
            << (f.host.errors.empty() ? "" : f.host.errors.back().text);
        EXPECT_EQ(fs::exists(container), !c.wiped);
        if (!c.wiped) {
            EXPECT_EQ(ReadFile(container), before);
            EXPECT_EQ(f.ctx.outcome.notWiped, std::vector<std::string>{container});
        }
        EXPECT_EQ(f.ctx.outcome.notRestored, c.notRestored);
        // From dir/out, "../../b.txt" leads to the parent of the temporary folder, so that is
        // where an entry that climbed out would land.
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "b.txt"));
    }
}

// The first run stores a.txt alone. The second is offered a.txt, b.txt and the container itself,
// and only b.txt is newly stored, so only b.txt may go.
TEST(WipeOnSuccess, EncryptionWipesOnlyInputsStoredInAFinishedOutput) {
    TempDir dir;
    fs::create_directories(dir.path() / "docs");
    WriteFile(dir / "docs/a.txt", "alpha");
    WriteFile(dir / "docs/b.txt", "beta");
    const std::string archive = dir / "docs/archive.vaulx";
    JobFixture first;
    first.SetKey(kKey);
    EncryptionSettings s = Enc(3, 1, 0, 1);
    s.archiveName = archive;
    FileList one = first.Select({dir / "docs/a.txt"});
    ASSERT_TRUE(EncryptToArchive(first.ctx, one, s));

    // Adding the whole folder, the container among the inputs, replacing nothing that exists.
    JobFixture f;
    f.SetKey(kKey);
    FileList all = f.Select({dir / "docs/a.txt", dir / "docs/b.txt", archive});
    s.modeOverwrite = 1; // add
    // a.txt already has an entry from the first run, so this setting makes the second run pass it
    // over.
    s.modeReplace = 1;   // never replace an entry
    s.wipeOnSuccess = 1;
    s.wipePasses = 1;
    ASSERT_TRUE(EncryptToArchive(f.ctx, all, s));
    EXPECT_EQ(ReadFile(dir / "docs/a.txt"), "alpha"); // its entry was not written this time
    EXPECT_FALSE(fs::exists(dir / "docs/b.txt"));
    ASSERT_TRUE(fs::exists(archive));
    // The order of the report is not under test, so a copy is sorted. The expected list is in
    // sorted order too: "a.txt" comes before "archive.vaulx" because '.' sorts before 'r'.
    std::vector<std::string> notWiped = f.ctx.outcome.notWiped;
    std::sort(notWiped.begin(), notWiped.end());
    EXPECT_EQ(notWiped, (std::vector<std::string>{dir / "docs/a.txt", archive}));
    JobFixture g;
    g.SetKey(kKey);
    // Decrypting shows that the wiped b.txt can be had back, and that the container was not stored
    // inside itself.
    ASSERT_TRUE(DecryptAll(g, archive, Dec(dir / "out")));
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dir / "out/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(dir / "out/archive.vaulx"));
}

// An output that is another input of the job is never written: the input it belongs to stays,
// and is not wiped, as no output holds it; the input it would have replaced is stored and then
// wiped as asked.
TEST(WipeOnSuccess, PerFileOutputThatIsAnotherInputIsNotWritten) {
    TempDir dir;
    WriteFile(dir / "a", "first");
    WriteFile(dir / "a.vaulx", "an input that the output of a would replace");
    JobFixture f;
    f.SetKey(kKey);
    EncryptionSettings s = Enc(1, 1, 0, 0);
    s.wipeOnSuccess = 1;
    s.wipePasses = 1;
    FileList sel = f.Select({dir / "a.vaulx", dir / "a"});
    // The refused input does not fail the job; it shows up in notEncrypted and notWiped instead.
    ASSERT_TRUE(EncryptPerFile(f.ctx, sel, s));
    EXPECT_EQ(ReadFile(dir / "a"), "first");
    EXPECT_EQ(f.ctx.outcome.notEncrypted, 1U);
    EXPECT_EQ(f.ctx.outcome.notWiped, std::vector<std::string>{dir / "a"});
    EXPECT_FALSE(fs::exists(dir / "a.vaulx")); // stored in a.vaulx.vaulx, then wiped
    JobFixture g;
    g.SetKey(kKey);
    ASSERT_TRUE(DecryptAll(g, dir / "a.vaulx.vaulx", Dec(dir / "out")));
    EXPECT_EQ(ReadFile(dir / "out/a.vaulx"), "an input that the output of a would replace");
}

TEST(ContainerLock, ASecondRunWaitsAndGivesUpInTimeWithoutWriting) {
    TempDir dir;
    WriteFile(dir / "x", "x");
    // An flock lock belongs to the open file description, so holding it through this descriptor
    // blocks a run that opens the folder anew, even within one process.
    UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_EQ(::flock(folder.get(), LOCK_EX), 0); // another program writing there
    JobFixture f;
    f.SetKey(kKey);
    // The lock is not released during this run, so the wait always lasts to its limit; one second
    // keeps the test short.
    f.ctx.lockWaitSeconds = 1;
    EncryptionSettings s = Enc(3, 1, 0, 1);
    s.archiveName = dir / "c.vaulx";
    FileList sel = f.Select({dir / "x"});
    EXPECT_FALSE(EncryptToArchive(f.ctx, sel, s));
    EXPECT_EQ(GetLastErrorNumber(), text::kErrLockTimeout);
    EXPECT_FALSE(fs::exists(dir / "c.vaulx"));
    // This must be an ASSERT, as front() on an empty list is undefined.
    ASSERT_FALSE(f.host.statusLines.empty());
    EXPECT_EQ(f.host.statusLines.front(),
              "Waiting for another program that writes " + (dir / "c.vaulx") + " ...");

    // The lock is still held when the next run starts and is dropped after 300 ms. The thread uses
    // folder by reference, so it has to be joined before folder goes out of scope.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::flock(folder.get(), LOCK_UN);
    });
    // This fixture keeps its own lockWaitSeconds, which has to outlast the 300 ms.
    JobFixture g;
    g.SetKey(kKey);
    FileList again = g.Select({dir / "x"});
    EXPECT_TRUE(EncryptToArchive(g.ctx, again, s)); // waits until the other one is done
    release.join();
    EXPECT_TRUE(fs::exists(dir / "c.vaulx"));
}

TEST(ContainerLock, TwoRunsAddingAtOnceKeepBothEntries) {
    TempDir dir;
    // How the two threads interleave varies from run to run, so several rounds give a lost entry
    // more chances to show.
    for (int round = 0; round < 5; ++round) {
        // Each round starts without a container, so exactly two entries are due at its end.
        fs::remove(dir / "c.vaulx");
        WriteFile(dir / "one", Content(300000, 1, false));
        WriteFile(dir / "two", Content(300000, 2, false));
        EncryptionSettings s = Enc(3, 1, 0, 1);
        s.archiveName = dir / "c.vaulx";
        // Both runs add, so whichever comes second has to read what the first one wrote. If both
        // started from the missing container, the later write would drop the other's entry and the
        // list would hold 1.
        s.modeOverwrite = 1;
        JobFixture a, b;
        a.SetKey(kKey);
        b.SetKey(kKey);
        FileList first = a.Select({dir / "one"}), second = b.Select({dir / "two"});
        // Each thread has its own fixture, selection and settings, so the container is what they
        // contend for.
        EncryptionSettings sa = s, sb = s;
        bool okA = false, okB = false;
        std::thread ta([&] { okA = EncryptToArchive(a.ctx, first, sa); });
        std::thread tb([&] { okB = EncryptToArchive(b.ctx, second, sb); });
        ta.join();
        tb.join();
        // The flags are plain bools, each written by one thread; reading them is sound only after
        // both joins.
        ASSERT_TRUE(okA && okB);
        ArcEntryList list;
        ASSERT_TRUE(GetArcFiles(a.host, list, dir / "c.vaulx", false));
        EXPECT_EQ(list.size(), 2U) << "round " << round;
    }
}

} // namespace
} // namespace vaultine
