#include "core/jobs/decryption.h"

#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/jobs/encryption.h"
#include "support/containers.h"
#include "support/job_fixture.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vaultine {
namespace {

namespace fs = std::filesystem;
using testing::Dec;
using testing::Enc;
using testing::HandContainer;
using testing::JobFixture;
using testing::kKey;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> GroupNames(const OutputGroup& g) {
    std::vector<std::string> names;
    for (const GroupName& n : g.names)
        names.push_back(n.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PlanDecryption, KeepsTheContainersInOrderAndChoosesByStoredOrFileName) {
    TempDir dir;
    const std::string a = dir / "a.vaulx", b = dir / "b.vaulx";
    HandContainer(a, {{"docs/one.txt", "1"}, {"docs/two.txt", "22"}});
    HandContainer(b, {{"x/three.txt", "333"}}, false, [](EntryHeader& h, std::size_t) {
        h.encryptionType = 2; // only listed here, never decoded
    });
    JobFixture f;
    const std::vector<std::string> containers = {b, a};
    const std::vector<std::string> only = {"two.txt", "x/three.txt", "missing.txt"};
    std::optional<DecryptionPlan> plan = PlanDecryption(f.host, containers, kRestoreNone, only);
    ASSERT_TRUE(plan);

    std::vector<std::string> order;
    for (const OutputGroup& g : plan->groups)
        order.push_back(g.name);
    EXPECT_EQ(order, containers);
    EXPECT_EQ(GroupNames(*plan->groups.Find(a)), std::vector<std::string>{"docs/two.txt"});
    EXPECT_EQ(GroupNames(*plan->groups.Find(b)), std::vector<std::string>{"x/three.txt"});
    EXPECT_EQ(plan->groups.Find(a)->names.begin()->keptOffset, 5); // "two.txt"
    EXPECT_EQ(plan->chosen, 2U);
    EXPECT_EQ(plan->totals.files, 3U);
    EXPECT_EQ(plan->totals.bytes, 6U);
    EXPECT_EQ(plan->entries.size(), 3U);
    EXPECT_EQ(plan->unmatched, std::vector<std::string>{"missing.txt"});
    EXPECT_EQ(plan->keyBytes, 24U); // Triple-DES, counted with three keys
}

TEST(PlanDecryption, PlainContainersNeedNoKeyAndUnknownFilesGiveNoPlan) {
    TempDir dir;
    HandContainer(dir / "a.vaulx", {{"one.txt", "1"}});
    WriteFile(dir / "plain.txt", "not a container");
    JobFixture f;
    const std::vector<std::string> plain = {dir / "a.vaulx"};
    std::optional<DecryptionPlan> plan = PlanDecryption(f.host, plain, kRestoreMinimal);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->keyBytes, 0U);
    EXPECT_TRUE(plan->unmatched.empty());
    const std::vector<std::string> unknown = {dir / "a.vaulx", dir / "plain.txt"};
    EXPECT_FALSE(PlanDecryption(f.host, unknown, kRestoreMinimal));
}

// A plan for a decryption alone makes no entry list and sees no rows, and holds everything else
// a plan with the list holds; the key length is that of the first enciphered entry read.
TEST(PlanDecryption, WithoutTheEntryListTheRestIsTheSame) {
    TempDir dir;
    const std::string a = dir / "a.vaulx";
    HandContainer(a, {{"p/plain.txt", "0"}, {"p/des.txt", "11"}, {"q/triple.txt", "222"}}, false,
                  [](EntryHeader& h, std::size_t i) {
                      h.encryptionType = static_cast<std::uint8_t>(i); // none, DES, Triple-DES
                  });
    JobFixture f;
    const std::vector<std::string> containers = {a};
    std::size_t rows = 0;
    auto count = [&rows](const ArcEntry&) { ++rows; };
    std::optional<DecryptionPlan> listed =
        PlanDecryption(f.host, containers, kRestoreMinimal, {}, count);
    ASSERT_TRUE(listed);
    EXPECT_EQ(rows, 3U);
    std::optional<DecryptionPlan> bare =
        PlanDecryption(f.host, containers, kRestoreMinimal, {}, count, false);
    ASSERT_TRUE(bare);
    EXPECT_EQ(rows, 3U); // no rows the second time
    EXPECT_TRUE(bare->entries.empty());
    EXPECT_EQ(listed->entries.size(), 3U);
    for (const DecryptionPlan* plan : {&*listed, &*bare}) {
        EXPECT_EQ(GroupNames(*plan->groups.Find(a)),
                  (std::vector<std::string>{"p/des.txt", "p/plain.txt", "q/triple.txt"}));
        for (const GroupName& n : plan->groups.Find(a)->names)
            EXPECT_EQ(n.keptOffset, listed->entries.Find(n.name)->keptOffset) << n.name;
        EXPECT_EQ(plan->chosen, 3U);
        EXPECT_EQ(plan->totals.files, 3U);
        EXPECT_EQ(plan->totals.bytes, 6U);
        EXPECT_EQ(plan->keyBytes, 8U); // DES comes first
        ASSERT_EQ(plan->files.size(), 1U);
        EXPECT_EQ(plan->files[0].entries.size(), 3U);
    }
}

// A plan made as the containers are read keeps no names, and chooses each entry and its kept part
// as the full plan does: the minimal rule looks at every chosen name, so sets whose common folder
// only a late name cuts back (or empties, where names beginning with one or two slashes keep
// their own parts) show whether the choice saw them all.
TEST(PlanDecryptionAsRead, ChoosesAndKeepsWhatTheFullPlanDoes) {
    using Names = std::vector<std::string>;
    const struct {
        Names a, b, only;
    } cases[] = {
        {{"docs/one.txt", "docs/two.txt"}, {"x/three.txt"}, {}},
        {{"/abc/x", "/abd/y"}, {"q/z", "//x/y"}, {}},
        {{"/abc/x", "/abd/y", "//x/y"}, {"/abe/q"}, {}},
        {{"r/s/t/u.txt", "r/s/v.txt"}, {"r/s/t/w/x.txt", "r/y.txt"}, {}},
        {{"ab/x", "ac/y"}, {"b/z", "top.txt"}, {}},
        {{"a\\b\\c.txt", "a\\b\\d\\e.txt"}, {"a\\f.txt"}, {}},
        {{"p/q/one.txt", "p/r/two.txt", "z/two.txt"}, {"p/q/three.txt"}, {"two.txt", "nothing"}},
        {{"p/q/one.txt", "z/other.txt"}, {"p/q/three.txt"}, {"p/q/one.txt", "three.txt"}},
    };
    for (const auto& c : cases)
        for (const std::uint32_t mode :
             {kRestoreMinimal, kRestoreMaximal, kRestoreNone, kRestoreComplete}) {
            SCOPED_TRACE(::testing::Message() << c.a.front() << ", mode " << mode);
            TempDir dir;
            const std::string a = dir / "a.vaulx", b = dir / "b.vaulx";
            auto write = [](const std::string& path, const Names& names) {
                std::vector<std::pair<std::string, std::string>> entries;
                for (const std::string& n : names)
                    entries.push_back({n, n + " data"});
                HandContainer(path, entries, false, [](EntryHeader& h, std::size_t i) {
                    h.encryptionType = i == 1 ? 1 : 0;
                });
            };
            write(a, c.a);
            write(b, c.b);
            JobFixture f;
            const std::vector<std::string> containers = {a, b};
            std::optional<DecryptionPlan> full =
                PlanDecryption(f.host, containers, mode, c.only, {}, false);
            std::optional<DecryptionPlan> read =
                PlanDecryptionAsRead(f.host, containers, mode, c.only);
            ASSERT_TRUE(full);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->chosen, full->chosen);
            EXPECT_EQ(read->totals.files, full->totals.files);
            EXPECT_EQ(read->totals.bytes, full->totals.bytes);
            EXPECT_EQ(read->keyBytes, full->keyBytes);
            EXPECT_EQ(read->unmatched, full->unmatched);
            ASSERT_TRUE(read->choice);
            ASSERT_EQ(read->files.size(), 2U);
            for (const OpenContainer& file : read->files)
                EXPECT_TRUE(file.entries.empty());
            for (const std::string& container : containers) {
                const OutputGroup& group = *full->groups.Find(container);
                EXPECT_TRUE(read->groups.Find(container)->names.empty());
                for (const Names* names : {&c.a, &c.b})
                    for (const std::string& n : *names) {
                        if (container != (names == &c.a ? a : b))
                            continue;
                        const GroupName* chosen = group.names.Find(n);
                        const std::optional<std::int32_t> kept = read->choice(n);
                        ASSERT_EQ(kept.has_value(), chosen != nullptr) << n;
                        if (chosen) {
                            EXPECT_EQ(*kept, chosen->keptOffset) << n;
                        }
                    }
            }
        }
}

TEST(PlanDecryption, AnEntryTakenOutLeavesOnlyItsOwnContainerAndTheTotals) {
    TempDir dir;
    const std::string a = dir / "a.vaulx", b = dir / "b.vaulx";
    HandContainer(a, {{"docs/one.txt", "1"}, {"docs/two.txt", "22"}});
    HandContainer(b, {{"docs/two.txt", "4444"}, {"x/three.txt", "333"}});
    JobFixture f;
    const std::vector<std::string> containers = {a, b};
    std::optional<DecryptionPlan> plan = PlanDecryption(f.host, containers, kRestoreMaximal);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->chosen, 4U);

    // The same name in both: the container of the very entry taken out gives it up, the other
    // keeps it.
    ASSERT_EQ(plan->files.size(), 2U);
    const EntryHeader& twoInB = plan->files[1].entries[0].header;
    ASSERT_EQ(twoInB.name, "docs/two.txt");
    EXPECT_TRUE(RemovePlannedEntry(*plan, twoInB));
    EXPECT_EQ(GroupNames(*plan->groups.Find(a)),
              (std::vector<std::string>{"docs/one.txt", "docs/two.txt"}));
    EXPECT_EQ(GroupNames(*plan->groups.Find(b)), std::vector<std::string>{"x/three.txt"});
    EXPECT_EQ(plan->entries.size(), 3U);
    EXPECT_EQ(plan->chosen, 3U);
    EXPECT_EQ(plan->totals.files, 3U);
    EXPECT_EQ(plan->totals.bytes, 1U + 2U + 3U); // the sizes of the entries still chosen
    // Taken out already, or a header from elsewhere: nothing changes.
    EXPECT_FALSE(RemovePlannedEntry(*plan, twoInB));
    const EntryHeader stranger = plan->files[0].entries[0].header;
    EXPECT_FALSE(RemovePlannedEntry(*plan, stranger));
    EXPECT_EQ(plan->chosen, 3U);

    // The run restores what is still chosen: "docs/two.txt" comes from the first container.
    DecryptionSettings s = Dec(dir / "out", kRestoreMaximal);
    ASSERT_TRUE(DecryptContainers(f.ctx, *plan, s));
    EXPECT_EQ(ReadFile(dir / "out/docs/two.txt"), "22");
    EXPECT_EQ(ReadFile(dir / "out/x/three.txt"), "333");

    // Another restore mode moves the kept part of the names in the groups and the list alike.
    SetPlanRestoreMode(*plan, kRestoreNone);
    EXPECT_EQ(plan->entries.Find("x/three.txt")->keptOffset, 2);
    EXPECT_EQ(plan->groups.Find(b)->names.Find("x/three.txt")->keptOffset, 2);
    SetPlanRestoreMode(*plan, kRestoreComplete);
    EXPECT_EQ(plan->entries.Find("x/three.txt")->keptOffset, 0);
}

// What an entry list shows of a plan made without one: every chosen entry, the last read first,
// each with its kept part; a name a container holds twice shows as often as it is still chosen.
TEST(PlanDecryption, ChosenEntriesAreShownFromTheListedHeaders) {
    TempDir dir;
    const std::string a = dir / "a.vaulx", b = dir / "b.vaulx";
    HandContainer(a, {{"docs/one.txt", "1"}, {"docs/twice.txt", "22"}, {"docs/twice.txt", "333"}});
    HandContainer(b, {{"x/four.txt", "4444"}});
    JobFixture f;
    const std::vector<std::string> containers = {a, b};
    std::optional<DecryptionPlan> plan =
        PlanDecryption(f.host, containers, kRestoreNone, {}, {}, false);
    ASSERT_TRUE(plan);
    auto shown = [&plan] {
        std::vector<std::string> rows;
        ForEachChosenEntry(*plan, [&rows](const EntryHeader& e, std::int32_t offset) {
            rows.push_back(e.name.substr(static_cast<std::size_t>(offset)) + "=" +
                           std::to_string(e.originalSize));
        });
        return rows;
    };
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"four.txt=4", "twice.txt=3", "twice.txt=2", "one.txt=1"}));
    // One of the two of a name taken out: the other stays, and so does everything else.
    ASSERT_TRUE(RemovePlannedEntry(*plan, plan->files[0].entries[2].header));
    const std::vector<std::string> left = shown();
    EXPECT_EQ(left.size(), 3U);
    EXPECT_EQ(std::count(left.begin(), left.end(), "one.txt=1"), 1);
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& r) { return r.rfind("twice.txt=", 0) == 0; }),
              1);
    SetPlanRestoreMode(*plan, kRestoreComplete);
    EXPECT_EQ(shown().front(), "x/four.txt=4");
    EXPECT_EQ(plan->chosen, 3U);
}

// Both plans: the one with the names and the one made as the containers are read.
std::optional<DecryptionPlan> Plan(bool asRead, Host& host, std::span<const std::string> containers,
                                   std::uint32_t mode, std::span<const std::string> only = {}) {
    return asRead ? PlanDecryptionAsRead(host, containers, mode, only)
                  : PlanDecryption(host, containers, mode, only);
}

TEST(DecryptContainers, RestoresTheChosenEntriesAndCountsNamesThatMatchedNothing) {
    for (const bool asRead : {false, true}) {
        SCOPED_TRACE(asRead ? "plan as read" : "plan with names");
        TempDir dir;
        HandContainer(dir / "a.vaulx", {{"one.txt", "1"}, {"two.txt", "22"}});
        JobFixture f;
        const std::vector<std::string> containers = {dir / "a.vaulx"};
        const std::vector<std::string> only = {"one.txt", "nothing.txt"};
        std::optional<DecryptionPlan> plan = Plan(asRead, f.host, containers, kRestoreNone, only);
        ASSERT_TRUE(plan);
        DecryptionSettings s = Dec(dir / "out");
        ASSERT_TRUE(DecryptContainers(f.ctx, *plan, s));
        EXPECT_EQ(ReadFile(dir / "out/one.txt"), "1");
        EXPECT_FALSE(std::filesystem::exists(dir / "out/two.txt"));
        EXPECT_EQ(f.ctx.outcome.notRestored, 1U);
        EXPECT_EQ(f.counters.files, 1U);
        EXPECT_EQ(f.counters.bytesTotal, 3U);
    }
}

// The decryption reads the files its plan listed, opened once: a container replaced under the
// same name between listing and restoring does not slip in.
TEST(DecryptContainers, ReadsTheContainerItListedEvenWhenItsNameNowLeadsElsewhere) {
    TempDir dir;
    HandContainer(dir / "a.vaulx", {{"one.txt", "listed"}});
    HandContainer(dir / "other.vaulx", {{"one.txt", "swapped"}});
    JobFixture f;
    const std::vector<std::string> containers = {dir / "a.vaulx"};
    std::optional<DecryptionPlan> plan = PlanDecryption(f.host, containers, kRestoreNone);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->files.size(), 1U);
    std::filesystem::rename(dir / "other.vaulx", dir / "a.vaulx");
    DecryptionSettings s = Dec(dir / "out");
    ASSERT_TRUE(DecryptContainers(f.ctx, *plan, s));
    EXPECT_EQ(ReadFile(dir / "out/one.txt"), "listed");
}

// Each header is read once, by the listing: the restore goes straight to each entry's data, so
// a header sum spoiled after listing is never read again.
TEST(DecryptContainers, ReadsNoHeaderTwice) {
    TempDir dir;
    HandContainer(dir / "a.vaulx", {{"one.txt", "1"}, {"two.txt", "22"}});
    JobFixture f;
    const std::vector<std::string> containers = {dir / "a.vaulx"};
    std::optional<DecryptionPlan> plan = PlanDecryption(f.host, containers, kRestoreNone);
    ASSERT_TRUE(plan);
    {
        UniqueFd fd(::open((dir / "a.vaulx").c_str(), O_WRONLY));
        const char spoiled = 0x55;
        ASSERT_EQ(::pwrite(fd.get(), &spoiled, 1, 2), 1); // the first header's sum byte
    }
    DecryptionSettings s = Dec(dir / "out");
    ASSERT_TRUE(DecryptContainers(f.ctx, *plan, s))
        << (f.host.errors.empty() ? "" : f.host.errors.back().text);
    EXPECT_EQ(ReadFile(dir / "out/one.txt"), "1");
    EXPECT_EQ(ReadFile(dir / "out/two.txt"), "22");
    // Read by name, as before, the same container is refused at its first header.
    JobFixture g;
    EXPECT_FALSE(DecryptJob(g.ctx, plan->groups, s));
}

// A file this job wrote is never overwritten by a later entry of the same job, even where files
// that existed are overwritten: names that differ only in the folders the restore mode drops, in
// one container or two, decoded one after the other or in flight together.
TEST(DecryptContainers, ALaterEntryToANameThisJobWroteIsNotRestored) {
    for (const bool twoContainers : {false, true})
        for (const bool existed : {false, true})
            for (const unsigned threads : {1u, 4u})
                for (const bool asRead : {false, true}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "two containers " << twoContainers << ", existed " << existed
                                 << ", threads " << threads << ", plan as read " << asRead);
                    TempDir dir;
                    std::vector<std::string> containers = {dir / "a.vaulx"};
                    if (twoContainers) {
                        HandContainer(dir / "a.vaulx", {{"a/x.txt", "first"}, {"a/y.txt", "y"}});
                        HandContainer(dir / "b.vaulx", {{"b/x.txt", "second"}});
                        containers.push_back(dir / "b.vaulx");
                    } else {
                        HandContainer(
                            dir / "a.vaulx",
                            {{"a/x.txt", "first"}, {"a/y.txt", "y"}, {"b/x.txt", "second"}});
                    }
                    const std::string out = dir / "out";
                    if (existed) {
                        fs::create_directories(out);
                        WriteFile(out + "/x.txt", "there before, overwritten");
                    }
                    JobFixture f;
                    f.ctx.threads = threads;
                    std::optional<DecryptionPlan> plan =
                        Plan(asRead, f.host, containers, kRestoreNone);
                    ASSERT_TRUE(plan);
                    DecryptionSettings s = Dec(out); // overwrites what exists
                    ASSERT_TRUE(DecryptContainers(f.ctx, *plan, s));
                    EXPECT_EQ(ReadFile(out + "/x.txt"), "first");
                    EXPECT_EQ(ReadFile(out + "/y.txt"), "y");
                    EXPECT_TRUE(f.HasLine("b/x.txt: not restored, " + out +
                                          "/x.txt was written by an earlier entry of this job"));
                    EXPECT_EQ(f.ctx.outcome.notRestored, 1U);
                }
}

// The files a job wrote, by identity: every one claimed is found again, across the growth of the
// table and on two devices, inode 0 included, and nothing else is.
TEST(DecodeJobState, FindsEveryFileItClaimedAndNoOther) {
    DecodeJobState state;
    std::vector<FileIdentity> claimed, other;
    for (std::uint64_t i = 0; i < 5000; ++i) {
        const dev_t device = i % 3 == 0 ? 7 : 9;
        // Inodes that differ only in their high bits or are far apart.
        const ino_t inode = static_cast<ino_t>(i % 2 ? i << 40 : i * 977);
        (i % 4 == 3 ? other : claimed).push_back({device, inode});
    }
    other.push_back({8, claimed.front().inode}); // a device nothing was claimed on
    for (const FileIdentity& f : claimed) {
        state.Claim(f);
        state.Claim(f); // twice changes nothing
    }
    for (const FileIdentity& f : claimed)
        EXPECT_TRUE(state.Claimed(f)) << f.device << ":" << f.inode;
    for (const FileIdentity& f : other)
        EXPECT_FALSE(state.Claimed(f)) << f.device << ":" << f.inode;
}

// A job that fails removes the folders it made and left empty; a folder that was there before
// stays though empty, and one the job made and filled before the failure stays with its file.
TEST(DecryptContainers, AFailedJobRemovesTheEmptyFoldersItMade) {
    for (const bool outExisted : {false, true})
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(::testing::Message()
                         << "output folder existed " << outExisted << ", threads " << threads);
            TempDir dir;
            fs::create_directories(dir.path() / "src/p");
            fs::create_directories(dir.path() / "src/pre/new/deeper");
            WriteFile(dir / "src/p/x.txt", "restored before the failure");
            WriteFile(dir / "src/pre/new/deeper/y.txt", "enciphered");
            {
                JobFixture e;
                EncryptionSettings plain = Enc(0, 0, 0, 1);
                plain.archiveName = dir / "plain.vaulx";
                ASSERT_TRUE(EncryptToArchive(e.ctx, e.Select({dir / "src/p/x.txt"}), plain));
                e.SetKey(kKey);
                EncryptionSettings bf = Enc(3, 1, 0, 1);
                bf.archiveName = dir / "bf.vaulx";
                ASSERT_TRUE(
                    EncryptToArchive(e.ctx, e.Select({dir / "src/pre/new/deeper/y.txt"}), bf));
            }
            const std::string out = dir / "out";
            if (outExisted)
                fs::create_directories(out + "/pre");
            JobFixture f;
            f.ctx.threads = threads;
            f.SetKey(std::string(112, 'B')); // not the key it was enciphered with
            const std::vector<std::string> containers = {dir / "plain.vaulx", dir / "bf.vaulx"};
            std::optional<DecryptionPlan> plan =
                PlanDecryption(f.host, containers, kRestoreMinimal);
            ASSERT_TRUE(plan);
            DecryptionSettings s = Dec(out, kRestoreMinimal);
            EXPECT_FALSE(DecryptContainers(f.ctx, *plan, s));
            EXPECT_NE(GetLastErrorNumber(), 0);
            EXPECT_EQ(ReadFile(out + "/p/x.txt"), "restored before the failure");
            EXPECT_FALSE(fs::exists(out + "/pre/new"));
            EXPECT_EQ(fs::exists(out + "/pre"), outExisted);
        }
}

} // namespace
} // namespace vaultine
