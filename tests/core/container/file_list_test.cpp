/*
 * Checks the two lists that selections and container listings are kept in: FileList, filled from
 * paths on disk, and ArcEntryList, filled from entry headers. Both take a flag with each addition
 * that chooses between descending order and adding at the front. They differ on duplicates: a file
 * list holds a path once in either order, while an unsorted entry list keeps every entry of the
 * same name. The tests compare returned pointers as well as order, because callers hold on to
 * items while the list changes around them.
 */
#include "core/container/arc_entry_list.h"
#include "core/container/file_list.h"
#include "core/host/report.h"
#include "core/io/file_info.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace vaultine {
namespace {

using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

template <class List> std::vector<std::string> Paths(const List& list) {
    std::vector<std::string> out;
    for (const auto& item : list)
        out.push_back(item.path);
    return out;
}

std::vector<std::string> Names(const ArcEntryList& list) {
    std::vector<std::string> out;
    for (const ArcEntry& e : list)
        out.push_back(e.name);
    return out;
}

class FileListTest : public ::testing::Test {
  protected:
    // The files must exist, since a path that cannot be found adds nothing to a list. Having both
    // b and B needs a file system that tells case apart.
    void SetUp() override {
        for (const char* name : {"a", "b", "c", "B"})
            WriteFile(dir / name, name);
    }
    std::string P(const char* name) const { return dir / name; }
    TempDir dir;
};

TEST_F(FileListTest, SortedListIsDescendingWithoutDuplicates) {
    FileList list;
    FileListItem* b = AddFileListItem(P("b"), list, true);
    ASSERT_NE(b, nullptr);
    AddFileListItem(P("a"), list, true);
    AddFileListItem(P("c"), list, true);
    // Starts as true so that the check below shows the call itself set it to false.
    bool added = true;
    // A duplicate gives back the item already in the list, not null, so a null result is left to
    // mean that the path could not be added.
    EXPECT_EQ(AddFileListItem(P("b"), list, true, &added), b);
    EXPECT_FALSE(added);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{P("c"), P("b"), P("a")}));
    EXPECT_EQ(CountFileListItems(list), 3U);
}

TEST_F(FileListTest, SortedOrderIsCaseSensitiveCollation) {
    // The tests run in the C locale, where upper case collates before lower case.
    FileList list;
    for (const char* name : {"a", "B", "b"})
        AddFileListItem(P(name), list, true);
    // In byte values B is 42, a is 61 and b is 62 (hex), so descending order puts B last. Ignoring
    // case would bring B next to b.
    EXPECT_EQ(Paths(list), (std::vector<std::string>{P("b"), P("a"), P("B")}));
}

TEST_F(FileListTest, UnsortedListAddsAtTheFront) {
    FileList list;
    for (const char* name : {"b", "a", "c"})
        AddFileListItem(P(name), list, false);
    // Adding a again returns the item where it stands; it is not moved to the front, so the order
    // stays c, a, b.
    FileListItem* again = AddFileListItem(P("a"), list, false);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{P("c"), P("a"), P("b")}));
    EXPECT_EQ(again, FindFileListItem(P("a"), list));
}

TEST_F(FileListTest, FindAndRemoveInBothOrders) {
    for (bool sorted : {true, false}) {
        FileList list;
        for (const char* name : {"b", "a", "c"})
            AddFileListItem(P(name), list, sorted);
        EXPECT_NE(FindFileListItem(P("a"), list), nullptr);
        // A path that merely begins with a listed one is no match.
        EXPECT_EQ(FindFileListItem(P("a") + "x", list), nullptr);
        EXPECT_TRUE(RemoveFileListItem(P("a"), list));
        EXPECT_FALSE(RemoveFileListItem(P("a"), list));
        EXPECT_EQ(FindFileListItem(P("a"), list), nullptr);
        EXPECT_EQ(CountFileListItems(list), 2U) << sorted;
        // Adding the path again after its removal must make a new item. If a trace of the old one
        // were left, it would count as a duplicate and the list would stay at two.
        AddFileListItem(P("a"), list, sorted);
        EXPECT_EQ(Paths(list).size(), 3U);
        FreeFileList(list);
        EXPECT_EQ(CountFileListItems(list), 0U);
    }
}

TEST_F(FileListTest, MissingPathAddsNothing) {
    FileList list;
    EXPECT_EQ(AddFileListItem(P("missing"), list, true), nullptr);
    // The length is given so that the zero byte is part of the path. A system call would stop at
    // it and look for "a" instead, so such a path has to be refused.
    EXPECT_EQ(AddFileListItem(std::string("a\0b", 3), list, false), nullptr);
    EXPECT_TRUE(list.empty());
}

TEST_F(FileListTest, ItemCarriesSizeAndDateTexts) {
    WriteFile(P("big"), std::string(1234, 'x'));
    std::filesystem::create_directory(P("folder"));
    RecordingHost host;
    std::optional<FileListItem> item = MakeFileListItem(P("big"));
    std::optional<FileSizeTime> record = Reported(host, GetFileSizeTime(P("big")));
    ASSERT_TRUE(item && record);
    EXPECT_EQ(item->size, 1234);
    // Padded on the left to ten characters, so that sizes line up in a column.
    EXPECT_EQ(item->sizeText, "      1234");
    // Compared with a second reading of the file and not with a fixed text, because the file was
    // written just now.
    EXPECT_EQ(item->dateText, record->dateTimeText);
    EXPECT_EQ(item->time, static_cast<std::uint32_t>(record->seconds));
    std::optional<FileListItem> folder = MakeFileListItem(P("folder"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->size, 0);
}

// One addition with the other flag reorders the items already there: b, c, a added unsorted stand
// as a, c, b, and adding B sorted turns the whole list into c, b, a, B. Lookup must still work
// after that.
TEST_F(FileListTest, ChangingTheOrderRuleConvertsTheList) {
    FileList list;
    for (const char* name : {"b", "c", "a"})
        AddFileListItem(P(name), list, false);
    AddFileListItem(P("B"), list, true);
    EXPECT_TRUE(list.sorted());
    EXPECT_EQ(Paths(list), (std::vector<std::string>{P("c"), P("b"), P("a"), P("B")}));
    EXPECT_NE(FindFileListItem(P("a"), list), nullptr);
}

// Sets just the fields the list tests look at; sizes, times and check value keep their defaults.
EntryHeader Header(std::string name, std::uint8_t type, std::uint8_t mode,
                   std::uint8_t compression = 0) {
    EntryHeader h;
    h.name = std::move(name);
    h.encryptionType = type;
    h.encryptionMode = mode;
    h.compressionType = compression;
    return h;
}

// Type 0 shows dashes whatever the mode. Types 1 and 4 share the DES name, and 2 and 6 share DES3;
// 4 to 7 are the types the legacy markers are read as. A pair without a name, such as 5 with mode
// 1 or an unknown type, gives an empty text and not an error.
TEST(ArcEntryList, EncryptionAndCompressionTexts) {
    struct Case {
        std::uint32_t type, mode;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0, 0, "--------"},
                                           {0, 1, "--------"},
                                           {1, 0, "DES-ECB"},
                                           {4, 1, "DES-CBC"},
                                           {2, 0, "DES3-ECB"},
                                           {6, 1, "DES3-CBC"},
                                           {3, 1, "BF-CBC"},
                                           {5, 0, "DES2-ECB"},
                                           {5, 1, ""},
                                           {7, 0, "XOR"},
                                           {7, 1, ""},
                                           {1, 2, ""},
                                           {8, 0, ""}})
        EXPECT_EQ(EncryptionListText(c.type, c.mode), c.text) << c.type << "/" << c.mode;
    // The position in the array is the compression code; 5 is the first code past the known ones.
    const char* compression[] = {"---", "ZIP", "LHA", "LZW", "ZOO", ""};
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(CompressionListText(i), compression[i]);
}

TEST(ArcEntryList, EntryTextsShowTheStoredValues) {
    EntryHeader h = Header("/data/x.txt", 1, 1, 1);
    // Above 2147483647, so the text would come out negative if the size passed through a signed
    // 32-bit number.
    h.originalSize = 4000000000U;
    h.storedSize = 17;
    h.checkValue = 0xAB;
    timespec ts{981173106, 0}; // 2001-02-03 04:05:06 UTC
    h.lastWrite = FileTimeFromTimespec(ts);
    ArcEntry e = MakeArcEntry(h);
    EXPECT_EQ(e.originalSizeText, "4000000000");
    EXPECT_EQ(e.storedSizeText, "17");
    // Eight upper-case hex digits, with leading zeros kept.
    EXPECT_EQ(e.checkValueText, "000000AB");
    EXPECT_EQ(e.dateText, "02/03/01  04:05:06");
    EXPECT_EQ(e.time, 981173106U);
    EXPECT_EQ(e.encryptionText, "DES-CBC");
    EXPECT_EQ(e.compressionText, "ZIP");
    // A new entry keeps its whole name until SetRestoreOffsets gives it another offset.
    EXPECT_EQ(e.keptOffset, 0);
}

TEST(ArcEntryList, UnsortedKeepsEveryEntrySortedKeepsOne) {
    ArcEntryList unsorted;
    ArcEntry* first = AddArcEntry(Header("x", 1, 0), unsorted, false);
    ArcEntry* second = AddArcEntry(Header("x", 3, 0), unsorted, false);
    AddArcEntry(Header("y", 0, 0), unsorted, false);
    EXPECT_NE(first, second);
    EXPECT_EQ(Names(unsorted), (std::vector<std::string>{"y", "x", "x"}));
    // Additions go to the front, so the later x stands before the earlier one and is the one
    // found. Once it is removed, the earlier one is found.
    EXPECT_EQ(FindArcEntry("x", unsorted), second); // the first in list order
    EXPECT_TRUE(RemoveArcEntry("x", unsorted));
    EXPECT_EQ(FindArcEntry("x", unsorted), first);
    EXPECT_EQ(unsorted.size(), 2U);

    // Three of one name: taking out one that is not the first keeps the first found, and each
    // removal by name takes the first in list order.
    ArcEntryList three;
    ArcEntry* oldest = AddArcEntry(Header("x", 1, 0), three, false);
    AddArcEntry(Header("x", 2, 0), three, false);
    ArcEntry* newest = AddArcEntry(Header("x", 3, 0), three, false);
    // The list stands as types 3, 2, 1, so the second position is type 2. Erasing by position must
    // leave lookup by name pointing at type 3, and the pointers to the other two stay usable.
    three.Erase(std::next(three.begin())); // the one of type 2
    EXPECT_EQ(FindArcEntry("x", three), newest);
    EXPECT_TRUE(RemoveArcEntry("x", three));
    EXPECT_EQ(FindArcEntry("x", three), oldest);
    EXPECT_TRUE(RemoveArcEntry("x", three));
    EXPECT_EQ(FindArcEntry("x", three), nullptr);
    EXPECT_FALSE(RemoveArcEntry("x", three));
    EXPECT_TRUE(three.empty());

    ArcEntryList sorted;
    ArcEntry* one = AddArcEntry(Header("x", 1, 0), sorted, true);
    AddArcEntry(Header("z", 1, 0), sorted, true);
    // A sorted list keeps the first entry of a name: the header of type 3 is dropped, and the
    // existing entry stays at type 1.
    EXPECT_EQ(AddArcEntry(Header("x", 3, 0), sorted, true), one);
    EXPECT_EQ(one->encryptionType, 1U);
    EXPECT_EQ(Names(sorted), (std::vector<std::string>{"z", "x"}));
    FreeArcEntryList(sorted);
    EXPECT_TRUE(sorted.empty());
}

} // namespace
} // namespace vaultine
