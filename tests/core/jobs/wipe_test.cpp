/*
 * Tests the wiping of single files through WipeFile and of a selection through WipeJob. Since a
 * wiped file is gone afterwards, several tests give it a hard link first: the second name reaches
 * the same data, so it shows the passes while they run and what remains at the end. Hosts record
 * the texts, questions and errors, and JobCounters the progress. The fixtures reset the
 * process-wide app state, abort flag and last error number, because the tests check the last two
 * after a run.
 */
#include "core/config/app_state.h"
#include "core/crypto/des.h"
#include "core/host/abort_flag.h"
#include "core/io/fd_io.h"
#include "core/io/last_error.h"
#include "core/jobs/wipe.h"
#include "core/text/string_ids.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

namespace fs = std::filesystem;

// Records, at each pass text, what a second name of the file shows: the result of the pass before.
class PassWatchingHost : public RecordingHost {
  public:
    std::string watched;
    std::vector<std::string> passTexts;
    std::vector<std::string> contents;
    void SetRunText(RunText which, std::string_view text) override {
        RecordingHost::SetRunText(which, text);
        // The text is set before its pass writes, so contents[0] is the untouched file and
        // contents[i] the result of pass i. No text follows the last pass, so its result is not
        // recorded.
        if (which == RunText::Algorithm) {
            passTexts.emplace_back(text);
            contents.push_back(ReadFile(watched));
        }
    }
};

// Computes what one transform pass should leave: DES in ECB mode, keyed with the first bytes of
// the file's path. A path shorter than the key leaves the rest of the key zero. The data is taken
// by value and enciphered in place, so the caller's string is unchanged.
std::string Transformed(std::string data, const std::string& path) {
    std::uint8_t key[kDesKeySize] = {};
    std::memcpy(key, path.data(), std::min(path.size(), sizeof key));
    des_ecb_buffer(reinterpret_cast<std::uint8_t*>(data.data()), key, data.size());
    return data;
}

class WipeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppState();
        ClearAbortRequest();
        // Some tests expect 0 after a success, which a number left by an earlier test would spoil.
        SetLastErrorNumber(0);
    }
    void TearDown() override { ClearAbortRequest(); }
    TempDir dir;
};

TEST_F(WipeTest, PassesInOrderEachOverTheWholeBlockThenTheFileIsGone) {
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &vfs), 0);
    const std::size_t block = vfs.f_frsize;
    struct Case {
        std::uint32_t passes;
        bool zeros;
        std::vector<std::string> texts;
    };
    // The zero pass takes the place of the last pass and is not added to them: 3 passes with zeros
    // are two numbered ones and the zeros, and 1 pass with zeros is the zeros alone. A count of 0
    // is treated as 1.
    const std::vector<Case> cases = {
        {3, true, {" Wipe Pass: 1 ", " Wipe Pass: 2 ", " Wipe Pass: Zeros"}},
        {3, false, {" Wipe Pass: 1 ", " Wipe Pass: 2 ", " Wipe Pass: 3 "}},
        {1, true, {" Wipe Pass: Zeros"}},
        {0, false, {" Wipe Pass: 1 "}}, // never a wipe that writes nothing
        {0, true, {" Wipe Pass: Zeros"}},
    };
    for (const Case& c : cases) {
        std::string path = dir / "ten.bin";
        std::string second = dir / "second-name";
        const std::string original = "0123456789";
        WriteFile(path, original);
        fs::create_hard_link(path, second);
        // A new host for each case, since its texts are compared as a whole.
        PassWatchingHost host;
        host.watched = second;
        JobCounters progress;
        // The second name is how the test watches the passes; such files are wiped on request.
        ASSERT_TRUE(WipeFile(host, path, {c.passes, c.zeros, 0, true, true}, &progress));
        EXPECT_EQ(host.passTexts, c.texts) << c.passes << c.zeros;
        // Each transform pass encrypts the previous result, slack of the block included.
        std::string expected = original;
        // The ten bytes are followed by zeros up to the block size, because from the first pass on
        // the file is seen at the full length of its block.
        expected.resize(block, '\0');
        ASSERT_EQ(host.contents[0], original);
        for (std::size_t i = 1; i < host.contents.size(); ++i) {
            // Built on the previous result, not on the original, so a skipped or repeated pass
            // would make all later comparisons fail.
            expected = Transformed(expected, path);
            EXPECT_EQ(host.contents[i], expected) << "after pass " << i;
        }
        EXPECT_FALSE(fs::exists(path));
        struct stat st {};
        ASSERT_EQ(::stat(second.c_str(), &st), 0);
        // The second name outlives the wiped one and shows that the file was cut to nothing and
        // its times set to the epoch before its name was removed.
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 0);
        EXPECT_EQ(st.st_atim.tv_sec, 0);
        // Progress counts the file's own 10 bytes once, neither per pass nor by the whole block.
        EXPECT_EQ(progress.bytesDone, original.size());
        EXPECT_TRUE(host.errors.empty());
        // The next case creates this link again, which would fail if the name still existed.
        fs::remove(second);
    }
}

// A sparse file keeps its holes through every pass: writing them would give it blocks it never
// had (a large hole fills the file system), and holes hold nothing to wipe.
TEST_F(WipeTest, ASparseFileIsOverwrittenWhereItHoldsDataOnly) {
    const std::string path = dir / "sparse.bin", second = dir / "second-name";
    {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        const std::string block(4096, 's');
        ASSERT_EQ(::pwrite(fd.get(), block.data(), block.size(), 0), 4096);
        // The second block starts at 1 GiB, so the file appears slightly larger than that while
        // only 8 KiB were written.
        ASSERT_EQ(::pwrite(fd.get(), block.data(), block.size(), off_t{1} << 30), 4096);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // st_blocks counts units of 512 bytes. If 1 GiB or more is allocated, the gap was stored as
    // real blocks and there is no hole to test.
    if (before.st_blocks * 512 >= (off_t{1} << 30))
        GTEST_SKIP() << "this file system stores no holes";
    fs::create_hard_link(path, second);
    // Seen at each pass through the second name: the blocks the file owns after the pass before.
    class BlockWatchingHost : public RecordingHost {
      public:
        std::string watched;
        std::vector<blkcnt_t> blocks;
        void SetRunText(RunText which, std::string_view text) override {
            RecordingHost::SetRunText(which, text);
            struct stat st {};
            if (which == RunText::Algorithm && ::stat(watched.c_str(), &st) == 0)
                blocks.push_back(st.st_blocks);
        }
    } host;
    host.watched = second;
    JobCounters progress;
    ASSERT_TRUE(WipeFile(host, path, {3, true, 0, true, true}, &progress));
    ASSERT_EQ(host.blocks.size(), 3U);
    // A hole that a pass had written to would show as more blocks than the file owned before the
    // wipe.
    for (blkcnt_t b : host.blocks)
        EXPECT_LE(b, before.st_blocks);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(host.errors.empty());
    fs::remove(second);
}

TEST_F(WipeTest, NoPassTextsOutsideTheWipeJob) {
    std::string path = dir / "f";
    WriteFile(path, "abc");
    RecordingHost host;
    // Without counters the call is not part of a wipe job: the file is wiped and removed all the
    // same, but the host hears nothing.
    WipeFile(host, path, {2, true, 0, true});
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(WipeTest, AttributeSkips) {
    struct Case {
        const char* name;
        mode_t mode;
        std::uint32_t skip;
        const char* line; // empty: wiped
    };
    // The skip value is a set of bits: 1 for read-only files, 2 for hidden ones, meaning a leading
    // dot. A file matching both is reported as read-only. Read-only ro2.txt is wiped because only
    // the hidden bit is set, and "plain" is wiped even with 7 because it has neither attribute.
    const std::vector<Case> cases = {
        {"ro.txt", 0444, 1, "ro.txt: Read-Only item skipped"},
        {"ro2.txt", 0444, 2, ""},
        {".secret", 0644, 2, ".secret: Hidden item skipped"},
        {".both", 0444, 3, ".both: Read-Only item skipped"},
        {"plain", 0644, 7, ""},
    };
    for (const Case& c : cases) {
        std::string path = dir / c.name;
        WriteFile(path, "keep me");
        ::chmod(path.c_str(), c.mode);
        RecordingHost host;
        JobCounters progress;
        // Skipping a file as the settings ask is a success, not a failure.
        EXPECT_TRUE(WipeFile(host, path, {1, false, c.skip, true}, &progress));
        if (*c.line) {
            EXPECT_EQ(host.statusLines, std::vector<std::string>{c.line});
            EXPECT_EQ(ReadFile(path), "keep me") << c.name;
        } else {
            EXPECT_FALSE(fs::exists(path)) << c.name;
        }
        // The 7 bytes of "keep me" count as done even when the file is skipped, so a job's
        // progress can still reach its total.
        EXPECT_EQ(progress.bytesDone, 7U) << c.name;
        EXPECT_TRUE(host.errors.empty()) << c.name;
    }
}

TEST_F(WipeTest, EmptiedFoldersAreRemovedUpToTheFirstThatIsNot) {
    struct Case {
        bool keepFolders;
        bool otherFileInA;
        bool aLeft, bLeft;
    };
    // Without keepFolders both a/b and a go once they are empty; another file in a saves a but not
    // a/b; with keepFolders both stay.
    for (const Case& c : {Case{false, false, false, false}, Case{false, true, true, false},
                          Case{true, false, true, true}}) {
        // Keeps the temporary folder from becoming empty, so that the removal of emptied parents
        // stops below it.
        WriteFile(dir / "sentinel", "the climb ends here");
        fs::create_directories(dir / "a/b");
        WriteFile(dir / "a/b/only", "x");
        if (c.otherFileInA)
            WriteFile(dir / "a/other", "y");
        RecordingHost host;
        WipeFile(host, dir / "a/b/only", {1, false, 0, c.keepFolders});
        EXPECT_FALSE(fs::exists(dir / "a/b/only"));
        EXPECT_EQ(fs::exists(dir / "a/b"), c.bLeft);
        EXPECT_EQ(fs::exists(dir / "a"), c.aLeft);
        EXPECT_TRUE(fs::exists(dir / "sentinel"));
        fs::remove_all(dir / "a");
    }
}

TEST_F(WipeTest, SymbolicLinkIsRemovedAndItsTargetLeftAsItIs) {
    std::string target = dir / "target.bin";
    const std::string content = "precious bytes that must survive";
    WriteFile(target, content);
    fs::create_directory(dir / "folder");
    // A link to a file, one to a folder and one to nothing are treated alike: only the link goes,
    // with a line saying so.
    for (std::string to : {target, dir / "folder", dir / "dangling"}) {
        std::string link = dir / "link";
        fs::create_symlink(to, link);
        RecordingHost host;
        WipeFile(host, link, {3, true, 0, true});
        // Looks at the link itself. fs::exists would follow it and report the dangling one as
        // absent even if it were still there.
        EXPECT_FALSE(fs::is_symlink(link)) << to;
        EXPECT_EQ(host.statusLines, std::vector<std::string>{
                                        "link: Symbolic link removed, its target was not wiped"});
        EXPECT_TRUE(host.errors.empty());
    }
    EXPECT_EQ(ReadFile(target), content);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST_F(WipeTest, WhatCannotBeOpenedAsAFileIsReportedWith2014) {
    fs::create_directory(dir / "folder");
    // Opening a FIFO just for reading can wait until a writer appears, so a wipe that did so would
    // hang here instead of failing.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (std::string path : {dir / "missing", dir / "folder", dir / "fifo"}) {
        RecordingHost host;
        EXPECT_FALSE(WipeFile(host, path, {1, false, 0, true}));
        ASSERT_EQ(host.errors.size(), 1U) << path;
        EXPECT_EQ(host.errors[0].caption, "WipeFile()");
        // Compares only the start of the message, so whatever follows the path is left open.
        EXPECT_EQ(host.errors[0].text.rfind("WipeFile() : CreateFile(read) failed for " + path, 0),
                  0U);
        EXPECT_EQ(GetLastErrorNumber(), 2014);
    }
    // The folder is empty and could have been removed, but a wipe asked to take it as a file must
    // leave it.
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST_F(WipeTest, FileTheUserMayNotOpen) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    std::string path = dir / "locked";
    WriteFile(path, "secret");
    ::chmod(path.c_str(), 0);
    RecordingHost host;
    WipeFile(host, path, {1, false, 0, true});
    EXPECT_EQ(GetLastErrorNumber(), 2014);
    ::chmod(path.c_str(), 0600);
    // The permissions had to be restored first, or the test itself could not read the file to see
    // that it is unchanged.
    EXPECT_EQ(ReadFile(path), "secret");
}

class WipeJobTest : public WipeTest {
  protected:
    void SetUp() override {
        WipeTest::SetUp();
        for (const char* name : {"a", "b", "c"}) {
            WriteFile(dir / name, std::string(100, name[0]));
            AddFileListItem(dir / name, selection, false); // list order c, b, a
        }
        settings.wipePasses = 2;
        settings.writeZerosAtLastPass = 1;
        settings.wipeSubfolder = 1;
    }
    FileList selection;
    WipeSettings settings;
    RecordingHost host;
    JobCounters progress;
    // Tied to the host and counters above, so it must be declared after them; the tests read the
    // job's progress from the same counters.
    JobContext ctx{host, progress};
};

TEST_F(WipeJobTest, WipesInGroupOrderAndGoesOnAfterAFailureButSaysSo) {
    fs::remove(dir / "b");
    EXPECT_FALSE(WipeJob(ctx, selection, settings));
    // The files are wiped as a, b, c, the reverse of their order in the list, and the failure at b
    // does not keep c from its turn.
    EXPECT_EQ(host.statusLines, (std::vector<std::string>{"Wiping a", "Wiping b", "Wiping c"}));
    EXPECT_EQ(host.errors.size(), 1U); // b was gone
    for (const char* name : {"a", "c"})
        EXPECT_FALSE(fs::exists(dir / name));
    // The number of b's failure is still there after c was wiped successfully, so the caller can
    // tell why the job failed.
    EXPECT_EQ(GetLastErrorNumber(), 2014);
    EXPECT_EQ(ctx.outcome.notWiped, std::vector<std::string>{dir / "b"});
    // Two files of 100 bytes each; the missing b adds no bytes, yet no file is left to do.
    EXPECT_EQ(progress.bytesDone, 200U);
    EXPECT_EQ(progress.filesLeft, 0U);
    EXPECT_EQ(host.calls.back(), "runtext 4: 0 file(s) left ");
}

TEST_F(WipeJobTest, AllWipedIsSuccessAndTheCountersMove) {
    progress.bytesDone = 12345; // a job starts its figures afresh
    EXPECT_TRUE(WipeJob(ctx, selection, settings));
    EXPECT_EQ(GetLastErrorNumber(), 0);
    EXPECT_TRUE(ctx.outcome.notWiped.empty());
    EXPECT_EQ(progress.files, 3U);
    EXPECT_EQ(progress.bytesTotal, 300U);
    EXPECT_EQ(progress.bytesDone, 300U);
    EXPECT_EQ(progress.filesLeft, 0U);
}

TEST_F(WipeJobTest, FileWithOtherNamesIsLeftAloneUnlessAsked) {
    fs::create_hard_link(dir / "a", dir / "a-too");
    EXPECT_FALSE(WipeJob(ctx, selection, settings));
    EXPECT_EQ(GetLastErrorNumber(), text::kErrHardLinked);
    EXPECT_EQ(ctx.outcome.notWiped, std::vector<std::string>{dir / "a"});
    // The refusal comes before any byte is written, because overwriting a would destroy a-too as
    // well.
    EXPECT_EQ(ReadFile(dir / "a-too"), std::string(100, 'a'));
    EXPECT_FALSE(fs::exists(dir / "b"));

    settings.wipeHardLinks = 1;
    // Clears the entry for a that the first run left, so the second run starts with an empty
    // outcome.
    ctx.outcome = {};
    FileList again;
    AddFileListItem(dir / "a", again, false);
    EXPECT_TRUE(WipeJob(ctx, again, settings));
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_EQ(fs::file_size(dir / "a-too"), 0U); // the data went under both names
}

TEST_F(WipeJobTest, ConfirmationCanSkipAndBeSwitchedOff) {
    settings.confirmWipe = 1;
    host.yesNoAnswers = {false};
    host.settingAfterQuestion = 0; // "Confirm each item" unticked at the first question
    // The answer no is for a alone. With the setting then switched off, b and c are wiped unasked,
    // and an item the user declined does not make the job fail.
    EXPECT_TRUE(WipeJob(ctx, selection, settings));
    EXPECT_EQ(host.questions, std::vector<std::string>{dir / "a"});
    EXPECT_EQ(settings.confirmWipe, 0U);
    EXPECT_EQ(ReadFile(dir / "a"), std::string(100, 'a'));
    EXPECT_FALSE(fs::exists(dir / "b"));
    EXPECT_FALSE(fs::exists(dir / "c"));
    // The declined file's 100 bytes count as done too.
    EXPECT_EQ(progress.bytesDone, 300U);
}

TEST_F(WipeJobTest, AbortEndsTheJobWithTheFilesInPlace) {
    // Requested before the job starts, so it has to be noticed before the first file is touched.
    RequestAbort();
    EXPECT_FALSE(WipeJob(ctx, selection, settings));
    EXPECT_EQ(GetLastErrorNumber(), kUserAbort);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(fs::exists(dir / name));
}

} // namespace
} // namespace vaultine
