/*
 * Tests reading a list file line by line, loading its paths into a FileList and saving such a list
 * again. The fixture's Load writes text to a file in a temporary folder, passes it to
 * GetListFromFile and records what the view is shown, so a test can compare the list, the view and
 * the messages that reached the host. The app state and the abort flag belong to the whole
 * process, so they are reset around the tests; the abort tests also check that a load leaves the
 * flag cleared.
 */
#include "core/config/app_state.h"
#include "core/host/abort_flag.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/jobs/list_file.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vaultine {
namespace {

using testing::ReadFile;
using testing::RecordingHost;
using testing::TempDir;
using testing::WriteFile;

// Keeps the list's own order, so a comparison with the result checks order as well as content.
std::vector<std::string> Paths(const FileList& list) {
    std::vector<std::string> out;
    for (const FileListItem& item : list)
        out.push_back(item.path);
    return out;
}

std::vector<ListLine> ReadAll(std::string_view bytes, std::size_t limit) {
    // The stream is opened for reading only, so nothing is written through the pointer whose const
    // was cast away.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
        ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"), &std::fclose);
    std::vector<ListLine> lines;
    while (auto line = ReadListLine(f.get(), limit))
        lines.push_back(*line);
    return lines;
}

TEST(ReadListLine, LineEndsBlanksAndLimit) {
    struct Case {
        std::string bytes;
        std::vector<std::string> texts;
        std::vector<bool> tooLong;
    };
    // The limit is 4. "abcdef" gives "abcd", marked too long, and its rest is consumed, so the
    // next line is "xy" and not "ef". "ab  cd" is cut to "ab  " and then trimmed to "ab", but
    // still counts as too long because "cd" lies past the limit. An empty line is kept as empty
    // text, a last line needs no line end, and empty input gives no line at all.
    const std::vector<Case> cases = {
        {"a\nb\n", {"a", "b"}, {false, false}},
        {"a\r\nb\r\n", {"a", "b"}, {false, false}},
        {"a\rb\r", {"a", "b"}, {false, false}},
        {"a \t\n\nb", {"a", "", "b"}, {false, false, false}},
        {"abcdef\nxy", {"abcd", "xy"}, {true, false}},
        {"abcd   \n", {"abcd"}, {false}}, // blanks past the limit do not make a line too long
        {"ab  cd\n", {"ab"}, {true}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<ListLine> lines = ReadAll(c.bytes, 4);
        // Must stop the test on a mismatch, because the loop below indexes the expected values by
        // the lines read.
        ASSERT_EQ(lines.size(), c.texts.size()) << c.bytes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.texts[i]) << c.bytes;
            EXPECT_EQ(lines[i].tooLong, c.tooLong[i]) << c.bytes;
        }
    }
}

class ListFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppState();
        ClearAbortRequest();
        for (const char* name : {"x.txt", "y.txt"})
            WriteFile(dir / name, name);
    }
    void TearDown() override { ClearAbortRequest(); }

    // Loads `content` as a list file; returns the result and what the view was shown.
    bool Load(const std::string& content, FileList& list, bool sorted = true) {
        // Each call replaces the list file but only appends to shown, so shown matches the list
        // only after a single load in a test.
        WriteFile(listPath, content);
        ListLoadView view;
        view.addItem = [&](const FileListItem& item) { shown.push_back(item.path); };
        return GetListFromFile(host, listPath, list, sorted, view);
    }

    TempDir dir;
    // Built from dir, so it has to be declared after it.
    std::string listPath = dir / "sel.wip";
    RecordingHost host;
    std::vector<std::string> shown;
};

TEST_F(ListFileTest, MissingMiddleLineLoadsTwoItems) {
    FileList list;
    ASSERT_TRUE(
        Load(dir / "x.txt" + "\n" + dir / "missing.txt" + "\n" + dir / "y.txt" + "\n", list));
    // The file names x.txt first, yet y.txt leads both the list and what was shown: the view is
    // filled after the reading, in list order, not as each line is read.
    EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "y.txt", dir / "x.txt"}));
    EXPECT_EQ(shown, Paths(list));
    EXPECT_TRUE(host.infos.empty());
}

TEST_F(ListFileTest, AllLineEndsAndTrailingBlanksReadAlike) {
    for (const char* end : {"\n", "\r\n", "\r", "  \t\r\n"}) {
        FileList list;
        ASSERT_TRUE(Load(dir / "x.txt" + end + dir / "y.txt" + end, list)) << end;
        EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "y.txt", dir / "x.txt"}));
    }
}

TEST_F(ListFileTest, NoExistingFileGivesTheInformationBox) {
    FileList list;
    EXPECT_FALSE(Load(dir / "gone1" + "\n" + dir / "gone2\n", list));
    EXPECT_TRUE(list.empty());
    // That no listed file exists is told as information, not as an error, and only when nothing at
    // all could be loaded; one missing line among good ones stays silent.
    ASSERT_EQ(host.infos.size(), 1U);
    EXPECT_EQ(host.infos[0].caption, "GetListFromFile()");
    EXPECT_EQ(host.infos[0].text, "None of the files listed in '" + listPath + "' does exist");
}

TEST_F(ListFileTest, UnopenableFileFailsQuietly) {
    FileList list;
    EXPECT_FALSE(GetListFromFile(host, dir / "no-such.wip", list, true));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ListFileTest, OverlongLineIsPassedOverWhole) {
    // The first part of the line names an existing file; the line as a whole names nothing.
    std::string line = dir / "x.txt";
    // The blanks reach past the limit, so the part that is kept trims to the existing x.txt. The
    // "tail" after them has to be non-blank: trailing blanks alone would not make the line too
    // long, and x.txt would be loaded.
    line.resize(PathLimit() + 10, ' ');
    line += "tail";
    FileList list;
    EXPECT_FALSE(Load(line + "\n", list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(host.infos.size(), 1U);
}

TEST_F(ListFileTest, BinaryJunkLoadsNothing) {
    FileList list;
    EXPECT_FALSE(
        GetListFromFile(host, VAULTINE_TEST_DATA_DIR "/lists/binary_junk.wip", list, true));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(host.infos.size(), 1U);
}

TEST_F(ListFileTest, UnsortedLoadAddsNoDuplicates) {
    FileList list;
    AddFileListItem(dir / "x.txt", list, false);
    ASSERT_TRUE(
        Load(dir / "y.txt" + "\n" + dir / "x.txt" + "\n" + dir / "y.txt" + "\n", list, false));
    // y.txt goes in front of the x.txt already there; the lines that then repeat x.txt and y.txt
    // change nothing.
    EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "y.txt", dir / "x.txt"}));
}

TEST_F(ListFileTest, SaveWritesOnePathALineAndLoadsBack) {
    FileList list;
    AddFileListItem(dir / "x.txt", list, true);
    AddFileListItem(dir / "y.txt", list, true);
    std::string saved = dir / "saved.enc";
    // Longer than what is saved over it, so any old bytes left behind the new ones would show in
    // the comparison.
    WriteFile(saved, "old content that is longer than the new one ....................");
    ASSERT_TRUE(SaveListToFile(host, saved, list));
    EXPECT_EQ(ReadFile(saved), dir / "y.txt" + "\n" + dir / "x.txt" + "\n");
    EXPECT_EQ(GetLastErrorNumber(), 0);
    FileList back;
    ASSERT_TRUE(GetListFromFile(host, saved, back, true));
    // The saved file has y.txt first, while other tests list x.txt first; a sorted load gives the
    // same order from both.
    EXPECT_EQ(Paths(back), Paths(list));
}

TEST_F(ListFileTest, SaveLeavesOutNamesThatCannotComeBack) {
    // The reader trims trailing blanks, so this name would come back as "trailing", a different
    // file. It is left out and counted in a message, while the save itself still succeeds.
    WriteFile(dir / "trailing ", "t");
    FileList list;
    AddFileListItem(dir / "x.txt", list, true);
    AddFileListItem(dir / "trailing ", list, true);
    std::string saved = dir / "saved.wip";
    ASSERT_TRUE(SaveListToFile(host, saved, list));
    EXPECT_EQ(ReadFile(saved), dir / "x.txt" + "\n");
    ASSERT_EQ(host.infos.size(), 1U);
    EXPECT_EQ(host.infos[0].text.rfind("1 item(s) left out of '" + saved + "'", 0), 0U);
}

TEST_F(ListFileTest, SaveIntoMissingFolderIsReportedAndLeavesNothing) {
    FileList list;
    AddFileListItem(dir / "x.txt", list, true);
    EXPECT_FALSE(SaveListToFile(host, dir / "nope/list.wip", list));
    ASSERT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(host.errors[0].caption, "SaveListToFile()");
    EXPECT_EQ(GetLastErrorNumber(), 2000);
}

TEST_F(ListFileTest, AbortWhileReadingFollowsConfirmCancel) {
    struct Case {
        std::uint32_t confirm;
        bool answer;
        std::size_t items;
        std::size_t questions;
    };
    // With confirm 0 the abort is obeyed unasked and one item remains; with confirm 1, yes also
    // leaves one item, while no reads on to both. The load succeeds each time, since what was read
    // before the abort is kept.
    for (const Case& c : {Case{0, false, 1, 0}, Case{1, true, 1, 1}, Case{1, false, 2, 1}}) {
        App().wizardKind = WizardKind::Wipe;
        App().current.wipe.confirmCancel = c.confirm;
        RecordingHost asked;
        asked.defaultYesNo = c.answer;
        WriteFile(listPath, dir / "x.txt" + "\n" + dir / "y.txt" + "\n");
        // Raised before the load begins, yet the first line is still taken before the request is
        // acted on.
        RequestAbort();
        FileList list;
        ASSERT_TRUE(GetListFromFile(asked, listPath, list, true));
        EXPECT_EQ(list.size(), c.items) << c.confirm << c.answer;
        EXPECT_EQ(asked.questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(asked.questions[0], "Do you want to abort the read operation ?");
        }
        // The request is used up whatever the answer was; left standing, it would stop the next
        // operation too.
        EXPECT_FALSE(AbortRequested());
    }
}

TEST_F(ListFileTest, AbortWhileShowingRemovesTheItemsNotShown) {
    std::string content;
    for (int i = 0; i < 60; ++i) {
        std::string name = dir / ("f" + std::to_string(100 + i));
        WriteFile(name, "x");
        content += name + "\n";
    }
    App().wizardKind = WizardKind::Encrypt;
    App().current.encryption.confirmCancel = 1;
    host.defaultYesNo = true;
    WriteFile(listPath, content);
    FileList list;
    std::size_t shownCount = 0;
    ListLoadView view;
    view.addItem = [&](const FileListItem&) {
        if (++shownCount == 10)
            RequestAbort();
    };
    // Unlike an abort during reading, one during showing makes the load fail, although items
    // remain in the list.
    EXPECT_FALSE(GetListFromFile(host, listPath, list, true, view));
    // The request made at the 10th item takes effect only after the 50th. The last 10 of the 60
    // are then removed from the list, so it holds just what the view shows.
    EXPECT_EQ(shownCount, 50U);
    EXPECT_EQ(list.size(), 50U);
    EXPECT_EQ(host.questions.back(), "Do you want to abort the add operation ?");
    EXPECT_EQ(GetLastErrorNumber(), kUserAbort);
    EXPECT_FALSE(AbortRequested());
}

} // namespace
} // namespace vaultine
