/*
 * Runs the log code on real files in temporary folders, with a RecordingHost that collects errors
 * and calls and supplies scripted dialog answers. A typical test creates a log, which makes a
 * working file, appends lines to that file and then moves the log into MergeAndCloseLogFile, after
 * which the pointer is gone. The checks read the target and count leftover files. Further tests
 * let threads or two open logs share a target, to show that a merge adds a run's own lines and
 * keeps the others. The last two cover the default folder and cutting a log to a size limit.
 */
#include "core/log/file_log.h"

#include "core/io/last_error.h"
#include "support/config_home.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

// The empty braces become a default-constructed iterator, which marks the end of the listing.
// Subfolders count as one entry each and are not entered.
std::size_t FileCount(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(FileLog, WorkingCopyStartsFromTargetAndMergesBack) {
    // Separate folders for target and working copy let the final count of zero in the work folder
    // prove that the merge left nothing behind.
    TempDir dir, work;
    RecordingHost host;
    std::string target = dir / "VAULX.LOG";
    WriteFile(target, "old line\r\n");
    auto log = CreateFileLog(host, target, work.path().string());
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->workingName.ends_with(".txt"));
    EXPECT_EQ(std::filesystem::path(log->workingName).parent_path(), work.path());
    struct stat st {};
    ASSERT_EQ(::stat(log->workingName.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode. What remains must be read and write for the
    // owner and nothing for others, because the copy holds the log's contents.
    EXPECT_EQ(st.st_mode & 0777, 0600);

    ASSERT_TRUE(AddMsgToLog(host, log.get(), "first"));
    ASSERT_TRUE(AddMsgToLog(host, log.get(), "second"));
    EXPECT_EQ(ReadFile(target), "old line\r\n"); // nothing reaches the target before the merge
    // The name is copied first because the merge takes ownership of the log, so log->workingName
    // can't be read afterwards.
    std::string working = log->workingName;
    EXPECT_TRUE(MergeAndCloseLogFile(host, std::move(log), target, LogKind::ProgramLog));
    EXPECT_EQ(ReadFile(target), "old line\r\nfirst\r\nsecond\r\n");
    EXPECT_FALSE(std::filesystem::exists(working));
    EXPECT_EQ(FileCount(work.path()), 0U);
    EXPECT_TRUE(host.errors.empty());
}

TEST(FileLog, MissingTargetStartsEmptyAndIsCreated) {
    TempDir dir;
    RecordingHost host;
    std::string target = dir / "new.log";
    // A target that does not exist yet is no error. The working copy begins empty and the merge
    // creates the file.
    auto log = CreateFileLog(host, target, dir.path().string());
    ASSERT_TRUE(log);
    EXPECT_EQ(ReadFile(log->workingName), "");
    AddMsgToLog(host, log.get(), "only");
    MergeAndCloseLogFile(host, std::move(log), target, LogKind::ProgramLog);
    EXPECT_EQ(ReadFile(target), "only\r\n");
}

TEST(FileLog, AppendWithoutLogFailsSilently) {
    RecordingHost host;
    EXPECT_FALSE(AddMsgToLog(host, nullptr, "x"));
    EXPECT_TRUE(host.errors.empty());
}

TEST(FileLog, CreateInMissingFolderIsReported) {
    RecordingHost host;
    EXPECT_FALSE(CreateFileLog(host, "", "/nonexistent-vaultine-folder"));
    // The failure shows up in three ways that callers may rely on: a null log, one error at the
    // host and the number kept for GetLastErrorNumber().
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(GetLastErrorNumber(), 2011);
}

TEST(FileLog, TwoThreadsNeverInterleaveLines) {
    TempDir dir;
    RecordingHost host;
    auto log = CreateFileLog(host, "", dir.path().string());
    ASSERT_TRUE(log);
    auto writer = [&](char c) {
        // Forty equal characters per line make mixed writes visible: a single foreign character
        // breaks the comparison below.
        std::string line(40, c);
        for (int i = 0; i < 10000; ++i)
            AddMsgToLog(host, log.get(), line);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::istringstream in(ReadFile(log->workingName));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        // getline removes only the line feed, so the carriage return written by AddMsgToLog is
        // still at the end.
        ASSERT_TRUE(line == std::string(40, 'a') + "\r" || line == std::string(40, 'b') + "\r")
            << "line " << count << ": " << line;
    }
    // Two writers with 10000 lines each give 20000. The pattern check alone would not notice a
    // line that was lost whole.
    EXPECT_EQ(count, 20000);
    MergeAndCloseLogFile(host, std::move(log), dir / "out.log", LogKind::ProgramLog);
}

TEST(FileLog, FailedMergeAsksForAnotherNameAndOffersToRememberIt) {
    TempDir dir;
    RecordingHost host;
    auto log = CreateFileLog(host, "", dir.path().string());
    ASSERT_TRUE(log);
    AddMsgToLog(host, log.get(), "kept");
    // The folder "gone" is not there, so copying to this name fails and the merge has to turn to
    // the user.
    std::string unreachable = dir / "gone/VAULX.LOG";
    std::string chosen = dir / "chosen.log";
    // Both answers are queued before the call because the dialogs run inside it: first the new
    // file name, then yes to remembering it, which leads to the callback with that name.
    host.saveFileAnswers.push_back(chosen);
    host.yesNoAnswers.push_back(true);
    std::string stored;
    MergeAndCloseLogFile(host, std::move(log), unreachable, LogKind::ProgramLog, true,
                         [&](LogKind kind, const std::string& name) {
                             EXPECT_EQ(kind, LogKind::ProgramLog);
                             stored = name;
                         });
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0].caption, "MergeAndCloseLogFile()");
    EXPECT_NE(host.errors[0].text.find("CopyFile()"), std::string::npos);
    EXPECT_EQ(ReadFile(chosen), "kept\r\n");
    EXPECT_EQ(stored, chosen);
    EXPECT_EQ(FileCount(dir.path()), 1U); // only the chosen log; the working copy is gone
}

TEST(FileLog, CancelledSaveDialogDropsTheLinesOnlyThen) {
    TempDir dir;
    RecordingHost host;
    auto log = CreateFileLog(host, "", dir.path().string());
    ASSERT_TRUE(log);
    AddMsgToLog(host, log.get(), "dropped");
    MergeAndCloseLogFile(host, std::move(log), dir / "gone/x.log", LogKind::EncryptedList);
    // With no answer queued the save dialog counts as cancelled, and no question about remembering
    // a name follows. The working copy is then removed too.
    EXPECT_EQ(host.calls.size(), 2U); // the error, then the save dialog
    EXPECT_EQ(FileCount(dir.path()), 0U);
}

TEST(FileLog, TwoProgramsAtOnceKeepEachOthersLines) {
    TempDir dir, work;
    RecordingHost host;
    std::string target = dir / "VAULX.LOG";
    WriteFile(target, "old\r\n");
    // Both start from the same log, and both end after the other has started.
    auto first = CreateFileLog(host, target, work.path().string());
    auto second = CreateFileLog(host, target, work.path().string());
    ASSERT_TRUE(first && second);
    AddMsgToLog(host, first.get(), "first 1");
    AddMsgToLog(host, second.get(), "second 1");
    AddMsgToLog(host, first.get(), "first 2");
    MergeAndCloseLogFile(host, std::move(first), target, LogKind::ProgramLog);
    MergeAndCloseLogFile(host, std::move(second), target, LogKind::ProgramLog);
    // Both working copies began with "old", yet it appears once, so a merge adds only what its own
    // log appended. The order is that of the merges: "second 1" was logged before "first 2" but
    // comes after it.
    EXPECT_EQ(ReadFile(target), "old\r\nfirst 1\r\nfirst 2\r\nsecond 1\r\n");
    EXPECT_TRUE(host.errors.empty());

    // A list that started empty still replaces its target: it holds the last run's names only.
    auto list = CreateFileLog(host, "", work.path().string());
    AddMsgToLog(host, list.get(), "/out/a.vaulx");
    MergeAndCloseLogFile(host, std::move(list), target, LogKind::EncryptedList);
    EXPECT_EQ(ReadFile(target), "/out/a.vaulx\r\n");
}

TEST(FileLog, ConcurrentRunsLoseNoLine) {
    TempDir dir, work;
    RecordingHost host;
    std::string target = dir / "VAULX.LOG";
    constexpr int kRuns = 40, kLines = 5;
    auto program = [&](char c) {
        for (int run = 0; run < kRuns; ++run) {
            auto log = CreateFileLog(host, target, work.path().string());
            // A failed ASSERT returns only from this lambda, so it ends one thread's runs while
            // the other carries on.
            ASSERT_TRUE(log);
            for (int i = 0; i < kLines; ++i)
                AddMsgToLog(host, log.get(), std::string(30, c));
            MergeAndCloseLogFile(host, std::move(log), target, LogKind::ProgramLog);
        }
    };
    std::thread a(program, 'a'), b(program, 'b');
    a.join();
    b.join();
    std::istringstream in(ReadFile(target));
    std::string line;
    int as = 0, bs = 0;
    while (std::getline(in, line)) {
        ASSERT_TRUE(line == std::string(30, 'a') + "\r" || line == std::string(30, 'b') + "\r")
            << line;
        (line[0] == 'a' ? as : bs)++;
    }
    // Each thread makes 40 runs of 5 lines, so 200 lines per letter. The target does not exist at
    // the start, so creating it is part of the contest as well.
    EXPECT_EQ(as, kRuns * kLines);
    EXPECT_EQ(bs, kRuns * kLines);
}

TEST(FileLog, MergeWaitsForTheLockAndFollowsAReplacedLog) {
    TempDir dir, work;
    RecordingHost host;
    std::string target = dir / "VAULX.LOG";
    WriteFile(target, "old\r\n");
    auto log = CreateFileLog(host, target, work.path().string());
    ASSERT_TRUE(log);
    AddMsgToLog(host, log.get(), "new");
    // Another program holds the log, cuts it and puts the cut file in its place.
    int held = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // An flock belongs to the open file description, so this lock also blocks a merge in the same
    // process that opens the file for itself.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The async policy forces a real thread. A deferred task would start only at get(), and
    // wait_for would not report a timeout.
    auto merge = std::async(std::launch::async, [&] {
        return MergeAndCloseLogFile(host, std::move(log), target, LogKind::ProgramLog);
    });
    // This must not be an ASSERT: an early return would leave the lock held while the future's
    // destructor waits for the blocked merge, and the test would hang.
    EXPECT_EQ(merge.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(ReadFile(target), "old\r\n");
    WriteFile(dir / "cut", "ld\r\n");
    // The rename gives the name a new file while the lock stays on the old one. A merge that kept
    // using the file it had opened would write "new" to a file no longer reachable by name, so it
    // has to look up the path again once it has the lock.
    std::filesystem::rename(dir / "cut", target);
    ::close(held);
    EXPECT_TRUE(merge.get());
    EXPECT_EQ(ReadFile(target), "ld\r\nnew\r\n");
}

TEST(FileLog, DefaultFolderLiesInTheStateHome) {
    testing::ScopedEnv savedState("XDG_STATE_HOME"), savedHome("HOME");
    ::setenv("HOME", "/home/u", 1);
    const struct {
        const char* state; // nullptr: unset
        const char* expected;
    } cases[] = {
        {"/var/state", "/var/state/Holmcrest/Vaultine/"},
        {nullptr, "/home/u/.local/state/Holmcrest/Vaultine/"},
        {"", "/home/u/.local/state/Holmcrest/Vaultine/"},
        {"relative/state", "/home/u/.local/state/Holmcrest/Vaultine/"}, // not absolute: ignored
    };
    for (const auto& c : cases) {
        // The variable must really be removed for the null case, or the value from the previous
        // case would still apply.
        if (c.state)
            ::setenv("XDG_STATE_HOME", c.state, 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(DefaultLogFolder(), c.expected) << (c.state ? c.state : "(unset)");
    }
}

TEST(LimitLogFileSize, KeepsExactlyTheNewestBytes) {
    TempDir dir;
    RecordingHost host;
    std::string file = dir / "VAULX.LOG";
    std::string exact(2048, 'x');
    // The marker makes the first byte differ from the rest, so the comparison shows which end was
    // cut and not just the length.
    exact[0] = 'F';
    WriteFile(file, exact);
    // The limit counts units of 1024 bytes: 2 stands for 2048, and a file of exactly that size
    // stays untouched.
    ASSERT_TRUE(LimitLogFileSize(host, file, 2));
    EXPECT_EQ(ReadFile(file), exact);

    std::string oneMore = "O" + exact;
    WriteFile(file, oneMore);
    ASSERT_TRUE(LimitLogFileSize(host, file, 2));
    EXPECT_EQ(ReadFile(file), exact); // exactly the one oldest byte is cut
    EXPECT_EQ(FileCount(dir.path()), 1U);

    EXPECT_FALSE(LimitLogFileSize(host, dir / "missing.log", 2));
    EXPECT_EQ(GetLastErrorNumber(), 2014);
}

} // namespace
} // namespace vaultine
