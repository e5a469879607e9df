/*
 * Checks the file helpers on real files in a temporary folder: temporary names, sizes and times,
 * attributes, folder creation, copying, free space and reading text lines. Many calls go through
 * Reported, which leaves a failure's caption in the recording host; the test then reads
 * GetLastErrorNumber straight after the failing call, since each of these functions has its own
 * number. Times are Windows file times, converted to and from POSIX ones.
 */
#include "core/io/file_info.h"

#include "core/host/report.h"
#include "core/io/last_error.h"
#include "core/io/text_file.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

TEST(GetFileNameTemp, CreatesUniqueEmptyPrivateFiles) {
    TempDir dir;
    RecordingHost host;
    auto a = Reported(host, GetFileNameTemp(dir.path().string()));
    // The folder may end in a slash or not; both calls name the same folder and must still give
    // different files.
    auto b = Reported(host, GetFileNameTemp(dir.path().string() + "/"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    std::string name = std::filesystem::path(*a).filename().string();
    EXPECT_TRUE(name.starts_with("vau")) << name;
    EXPECT_TRUE(name.ends_with(".TMP")) << name;
    struct stat st {};
    ASSERT_EQ(::stat(a->c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(GetLastErrorNumber(), 0);
}

TEST(GetFileNameTemp, MissingFolderIsReported) {
    RecordingHost host;
    EXPECT_FALSE(Reported(host, GetFileNameTemp("/nonexistent-vaultine-folder")));
    // One failure makes exactly one report, and its caption names the function that failed.
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0].caption, "GetFileNameTemp()");
    EXPECT_EQ(GetLastErrorNumber(), 2011);
}

TEST(GetFileSizeTime, SizeTextAndTimes) {
    TempDir dir;
    RecordingHost host;
    std::string file = dir / "f.bin";
    WriteFile(file, std::string(1234, 'x'));
    auto record = Reported(host, GetFileSizeTime(file));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sizeLow, 1234U);
    EXPECT_EQ(record->sizeText, "1234");
    EXPECT_GT(record->times.lastWrite, 0U);
    EXPECT_GT(record->seconds, 0);
    EXPECT_EQ(record->dateTimeText.size(), 18U);

    // A sparse file past 4 GiB costs no disk space and must give the "> 4 GB" text.
    std::string big = dir / "big.bin";
    WriteFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), 5LL * 1024 * 1024 * 1024), 0);
    auto bigRecord = Reported(host, GetFileSizeTime(big));
    ASSERT_TRUE(bigRecord);
    EXPECT_EQ(bigRecord->sizeText, "> 4 GB");
    // 5 GiB is 1 * 2^32 + 2^30 bytes, so the high word is 1 and the low word alone would show only
    // 1 GiB.
    EXPECT_EQ(bigRecord->sizeHigh, 1U);

    EXPECT_FALSE(Reported(host, GetFileSizeTime(dir / "missing")));
    EXPECT_EQ(GetLastErrorNumber(), 2014);
    EXPECT_EQ(host.errors.back().caption, "GetFileSizeTime()");
}

TEST(SetFileTimeDate, WritesAccessAndModificationTimes) {
    TempDir dir;
    RecordingHost host;
    std::string file = dir / "t.txt";
    WriteFile(file, "x");
    // 1998-12-25 10:00:00 UTC as a Windows file time.
    const FileTime when = (913629600LL + kFileTimeEpochOffset) * 10000000LL;
    // File times count units of 100 ns, so 10000000 more is one second later. The different write
    // time shows that the two times are not mixed up.
    ASSERT_TRUE(Reported(host, SetFileTimeDate(file, when, when, when + 10000000)));
    auto times = GetFileTimesOf(file);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->lastAccess, when);
    EXPECT_EQ(times->lastWrite, when + 10000000);
    EXPECT_FALSE(Reported(host, SetFileTimeDate(dir / "missing", when, when, when)));
    EXPECT_EQ(GetLastErrorNumber(), 2000);
}

TEST(FileTimes, ConversionRoundTrips) {
    // The nanoseconds are a multiple of 100, the finest step a file time can hold; smaller digits
    // would not survive the round trip.
    timespec ts{913629600, 123456700};
    EXPECT_EQ(TimespecFromFileTime(FileTimeFromTimespec(ts)).tv_sec, ts.tv_sec);
    EXPECT_EQ(TimespecFromFileTime(FileTimeFromTimespec(ts)).tv_nsec, ts.tv_nsec);
    // 1970 begins 11644473600 seconds after 1601, where file times start; times 10000000 this
    // gives the value.
    EXPECT_EQ(FileTimeFromTimespec(timespec{0, 0}), 116444736000000000ULL);
}

TEST(CreateSubDirs, CreatesEveryMissingFolderButNotTheFile) {
    TempDir dir;
    RecordingHost host;
    std::string path = dir / "a/b/c/file.txt";
    // The last part of the path is taken as the file's name, so a, b and c are made and file.txt
    // is not.
    ASSERT_TRUE(Reported(host, CreateSubDirs(path)));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(Reported(host, CreateSubDirs(path))); // existing folders are fine
    // An empty path has no folders to make and counts as success.
    EXPECT_TRUE(Reported(host, CreateSubDirs("")));

    // A file standing where a folder must go: reported with 2040.
    WriteFile(dir / "blocker", "x");
    EXPECT_FALSE(Reported(host, CreateSubDirs(dir / "blocker/sub/file.txt")));
    EXPECT_EQ(GetLastErrorNumber(), 2040);
    EXPECT_EQ(host.errors.back().caption, "CreateSubDirs()");
}

TEST(FileAttributes, WindowsBitsFromPosixFacts) {
    TempDir dir;
    std::string plain = dir / "plain.txt", hidden = dir / ".hidden", ro = dir / "ro.txt";
    WriteFile(plain, "x");
    WriteFile(hidden, "x");
    WriteFile(ro, "x");
    ::chmod(ro.c_str(), 0444);
    // A plain file carries the archive bit; a leading dot adds hidden, and mode 0444, without
    // write permission, adds read-only. A folder has the directory bit alone, and a missing file
    // gives no value rather than 0.
    EXPECT_EQ(GetFileAttributesWin(plain), kAttrArchive);
    EXPECT_EQ(GetFileAttributesWin(hidden), kAttrArchive | kAttrHidden);
    EXPECT_EQ(GetFileAttributesWin(ro), kAttrArchive | kAttrReadOnly);
    EXPECT_EQ(GetFileAttributesWin(dir.path().string()), kAttrDirectory);
    EXPECT_FALSE(GetFileAttributesWin(dir / "missing"));
}

TEST(CopyFileReplace, ReplacesWholeOrNotAtAll) {
    TempDir dir;
    std::string from = dir / "from", to = dir / "to";
    WriteFile(from, "new content");
    WriteFile(to, "old");
    // The result is an error code: 0 means the copy was made, anything else that it failed.
    EXPECT_EQ(CopyFileReplace(from, to), 0);
    EXPECT_EQ(ReadFile(to), "new content");
    // The source is missing, so the target must keep what the copy before put there.
    EXPECT_NE(CopyFileReplace(dir / "missing", to), 0);
    EXPECT_EQ(ReadFile(to), "new content");
    EXPECT_NE(CopyFileReplace(from, dir / "no/such/folder/x"), 0);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(GetFreeDiskSpace, ReadsTheNearestExistingFolder) {
    TempDir dir;
    EXPECT_GT(GetFreeDiskSpace(dir.path().string()), 0U);
    // None of the three folders exists, so the answer has to come from the temporary folder above
    // them.
    EXPECT_GT(GetFreeDiskSpace(dir / "not/yet/created"), 0U);
}

TEST(ReadTextLine, LineEndsBlanksAndLimits) {
    TempDir dir;
    std::string file = dir / "lines.txt";
    // Covers "\r\n", a lone "\r" and "\n" as line ends, blanks before a line end, and a last line
    // without one. Of the 300 characters 259 are kept; the other 41 are dropped and do not turn up
    // as a line of their own.
    WriteFile(file, "one  \r\ntwo\rthree\n" + std::string(300, 'x') + "\nlast");
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_TRUE(f);
    std::vector<std::string> lines;
    while (auto line = ReadTextLine(f, 259))
        lines.push_back(*line);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"one", "two", "three", std::string(259, 'x'), "last"}));
    EXPECT_EQ(CountTextLines(f), 3 - 2); // three "\n" characters
    std::fclose(f);
}

} // namespace
} // namespace vaultine
