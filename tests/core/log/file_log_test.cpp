#include "core/log/file_log.h"

#include "core/io/last_error.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

std::size_t FileCount(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(FileLog, WorkingCopyStartsFromTargetAndMergesBack) {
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
    EXPECT_EQ(st.st_mode & 0777, 0600);

    ASSERT_TRUE(AddMsgToLog(host, log.get(), "first"));
    ASSERT_TRUE(AddMsgToLog(host, log.get(), "second"));
    EXPECT_EQ(ReadFile(target), "old line\r\n"); // nothing reaches the target before the merge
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
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(GetLastErrorNumber(), 2011);
}

TEST(FileLog, TwoThreadsNeverInterleaveLines) {
    TempDir dir;
    RecordingHost host;
    auto log = CreateFileLog(host, "", dir.path().string());
    ASSERT_TRUE(log);
    auto writer = [&](char c) {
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
        ASSERT_TRUE(line == std::string(40, 'a') + "\r" || line == std::string(40, 'b') + "\r")
            << "line " << count << ": " << line;
    }
    EXPECT_EQ(count, 20000);
    MergeAndCloseLogFile(host, std::move(log), dir / "out.log", LogKind::ProgramLog);
}

TEST(FileLog, FailedMergeAsksForAnotherNameAndOffersToRememberIt) {
    TempDir dir;
    RecordingHost host;
    auto log = CreateFileLog(host, "", dir.path().string());
    ASSERT_TRUE(log);
    AddMsgToLog(host, log.get(), "kept");
    std::string unreachable = dir / "gone/VAULX.LOG";
    std::string chosen = dir / "chosen.log";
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
    EXPECT_EQ(host.calls.size(), 2U); // the error, then the save dialog
    EXPECT_EQ(FileCount(dir.path()), 0U);
}

TEST(LimitLogFileSize, KeepsExactlyTheNewestBytes) {
    TempDir dir;
    RecordingHost host;
    std::string file = dir / "VAULX.LOG";
    std::string exact(2048, 'x');
    exact[0] = 'F';
    WriteFile(file, exact);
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
