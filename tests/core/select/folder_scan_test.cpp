/*
 * Runs ScanFolder on a small real folder tree and compares the paths it gathers with the expected
 * ones. SetUp builds the tree anew for each test, and Scan fills a ScanRecord, runs it and returns
 * sorted paths relative to the root. The progress and abort tests fill their own records, because
 * they need a callback, a second run or a scan that fails. The abort request outlives a single
 * scan, so it is cleared both before and after each test.
 */
#include "core/host/abort_flag.h"
#include "core/select/folder_scan.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vaultine {
namespace {

using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

namespace fs = std::filesystem;

class FolderScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearAbortRequest();
        root = dir / "root";
        // Missing parents are created too, so root and root/sub need no entries of their own.
        for (const char* folder : {"root/sub/deep", "root/.dotdir"})
            fs::create_directories(dir / folder);
        for (const char* file : {"root/f1.txt", "root/f2.dat", "root/.hidden.txt", "root/sub/g.txt",
                                 "root/sub/deep/h.txt", "root/.dotdir/x.txt"})
            WriteFile(dir / file, "data");
        // The link is expected among the items, while the fifo made next is in no expected list:
        // it is neither a file nor a folder.
        fs::create_symlink(dir / "root/f1.txt", dir / "root/link");
        ::mkfifo((dir / "root/fifo").c_str(), 0600);
    }
    void TearDown() override { ClearAbortRequest(); }

    // A null filter switches filtering off. The callback count, scan.files and the list length
    // must agree, so an item that is counted but not added, or added but not reported, fails here.
    std::vector<std::string> Scan(bool recurse, bool folderItems, const FilterSet* filter) {
        FileList list;
        ScanRecord scan;
        scan.selection = &list;
        scan.recurse = recurse;
        scan.folderItems = folderItems;
        scan.applyFilter = filter != nullptr;
        scan.filter = filter;
        scan.sorted = true;
        std::size_t reported = 0;
        scan.itemAdded = [&](const FileListItem&) { ++reported; };
        EXPECT_TRUE(ScanFolder(host, root, scan));
        std::vector<std::string> names;
        // Cutting off the root turns the root folder itself into an empty name.
        for (const FileListItem& item : list)
            names.push_back(item.path.substr(root.size()));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(reported, names.size());
        EXPECT_EQ(scan.files, names.size());
        return names;
    }

    TempDir dir;
    std::string root;
    RecordingHost host;
};

using Names = std::vector<std::string>;

TEST_F(FolderScanTest, WithoutRecursionFilesAndSubfoldersAreItems) {
    EXPECT_EQ(Scan(false, false, nullptr),
              (Names{"/.dotdir", "/.hidden.txt", "/f1.txt", "/f2.dat", "/link", "/sub"}));
}

TEST_F(FolderScanTest, WithRecursionFilesOfEveryLevelButDotFolders) {
    // Subfolders are now entered instead of listed. The dot folder is not entered, so its x.txt is
    // missing, while the dot file .hidden.txt stays.
    EXPECT_EQ(Scan(true, false, nullptr), (Names{"/.hidden.txt", "/f1.txt", "/f2.dat", "/link",
                                                 "/sub/deep/h.txt", "/sub/g.txt"}));
    // With folderItems the root joins as the empty name; the subfolders still do not appear.
    EXPECT_EQ(Scan(true, true, nullptr), (Names{"", "/.hidden.txt", "/f1.txt", "/f2.dat", "/link",
                                                "/sub/deep/h.txt", "/sub/g.txt"}));
}

TEST_F(FolderScanTest, FilterDecidesPerFile) {
    FilterSet filter = DefaultFilterSet(UtcSystemTimeNow());
    // The link drops out although it points to f1.txt, because its own name is what is tested.
    filter.name = {0, "*.TXT", 0, 0};
    EXPECT_EQ(Scan(true, false, &filter),
              (Names{"/.hidden.txt", "/f1.txt", "/sub/deep/h.txt", "/sub/g.txt"}));
}

TEST_F(FolderScanTest, CurrentFolderIsLeftAlone) {
    char before[4096], after[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    Scan(true, false, nullptr);
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
}

TEST_F(FolderScanTest, ProgressEveryTwentyOrTenItemsAndNoSecondAdd) {
    for (int i = 0; i < 39; ++i)
        WriteFile(root + "/n" + std::to_string(i), "x"); // 45 files with f1, f2, .hidden, link...
    for (bool filtered : {false, true}) {
        FilterSet filter = DefaultFilterSet(UtcSystemTimeNow());
        FileList list;
        ScanRecord scan;
        scan.selection = &list;
        scan.applyFilter = filtered;
        scan.filter = &filter;
        std::vector<std::string> texts;
        scan.progress = [&](std::string_view files, std::string_view bytes) {
            texts.push_back(std::string(files) + "|" + std::string(bytes));
        };
        ASSERT_TRUE(ScanFolder(host, root, scan));
        EXPECT_EQ(list.size(), 45U);
        // 45 items give 45 / 20 = 2 reports, at 20 and 40, or with a filter 45 / 10 = 4, at 10 to
        // 40. The last 5 items bring no further report.
        const std::size_t every = filtered ? 10 : 20;
        ASSERT_EQ(texts.size(), 45 / every);
        for (std::size_t k = 0; k < texts.size(); ++k) {
            std::string files = "Reading, " + std::to_string((k + 1) * every) + " file(s) read |";
            EXPECT_EQ(texts[k].rfind(files, 0), 0U) << texts[k];
            EXPECT_TRUE(texts[k].ends_with(" bytes ")) << texts[k];
        }
        // Each size is taken as an unsigned 32-bit number before it is added, as scan.bytes is
        // expected to do.
        std::uint64_t total = 0;
        for (const FileListItem& item : list)
            total += static_cast<std::uint32_t>(item.size);
        EXPECT_EQ(scan.bytes, total);
        std::size_t before = list.size();
        // Set back to 0 because the same record is used again. Every path is already in the list,
        // so the second run must count nothing.
        scan.files = 0;
        ASSERT_TRUE(ScanFolder(host, root, scan));
        EXPECT_EQ(list.size(), before);
        EXPECT_EQ(scan.files, 0U);
    }
}

TEST_F(FolderScanTest, AbortRequestStopsTheScan) {
    RequestAbort();
    FileList list;
    ScanRecord scan;
    scan.selection = &list;
    scan.recurse = true;
    EXPECT_FALSE(ScanFolder(host, root, scan));
    // The request was made before the scan began, so one item at the most may get in before it is
    // noticed.
    EXPECT_LE(list.size(), 1U);
}

} // namespace
} // namespace vaultine
