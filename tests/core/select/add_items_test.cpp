/*
 * Checks how files get into a selection and how the filters that decide about them are typed,
 * edited and stored. The AddItems tests build a small folder tree, pass rows and an AddRequest,
 * and compare the selection with the counters and callbacks of that request. The later tests
 * follow a filter from typed text through the working, applied and current copies to the registry
 * and back after a login. The abort request and the App() state outlive a single test, so the
 * tests that touch them reset them before and after; otherwise one test could decide the result of
 * the next.
 */
#include "core/select/add_items.h"

#include "core/config/login_key.h"
#include "core/config/registry_store.h"
#include "core/config/settings_schema.h"
#include "core/config/settings_store.h"
#include "core/host/abort_flag.h"
#include "core/io/date_text.h"
#include "support/config_home.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace vaultine {
namespace {

using testing::RecordingHost;
using testing::ScopedConfigHome;
using testing::TempDir;
using testing::WriteFile;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The casts narrow to the 16-bit fields. The time of day keeps its default, so tests that care
// about the hour set it themselves.
SystemTime Day(int year, int month, int day) {
    SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    return t;
}

class AddItemsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An abort request left standing would end the next AddItems early, and
        // AnAbortStopsTheAddWhereItWas leaves one behind.
        ClearAbortRequest();
        fs::create_directories(dir / "top/sub");
        WriteFile(dir / "top/a.txt", "a");
        // The one file larger than a byte. It brings the tree to 1 + 3000 + 1 + 1 = 3003 bytes and
        // is the only one that passes a 2 KiB size filter.
        WriteFile(dir / "top/b.dat", std::string(3000, 'b'));
        WriteFile(dir / "top/.hidden.txt", "h");
        WriteFile(dir / "top/sub/c.txt", "c");
        top = dir / "top";
    }
    void TearDown() override { ClearAbortRequest(); }

    // The paths of the selection below `top`, sorted.
    Names Selected() const {
        Names names;
        // Cutting off `top` keeps the leading slash, so the file in the subfolder reads
        // "/sub/c.txt". Each path has to start with `top` for this to hold.
        for (const FileListItem& item : selection)
            names.push_back(item.path.substr(top.size()));
        std::sort(names.begin(), names.end());
        return names;
    }
    // An empty argument gives `top` itself, which is how the tests pass the whole folder as one
    // row.
    std::string P(const char* relative) const { return top + relative; }

    TempDir dir;
    std::string top;
    FileList selection;
    RecordingHost host;
};

TEST_F(AddItemsTest, RowsAddByKindRecursionAndFilter) {
    FilterSet txtOnly = DefaultFilterSet(UtcSystemTimeNow());
    // The 0 in front is fAll, which turns the name test on. The pattern is in upper case on
    // purpose: it must still match "a.txt".
    txtOnly.name = {0, "*.TXT", 0, 0};
    struct Case {
        const char* what;
        Names rows;
        bool recurse;
        const FilterSet* filter;
        Names added;
    };
    const Case cases[] = {
        {"a folder without recursion adds nothing", {"/sub"}, false, nullptr, {}},
        {"a folder with recursion adds every file below it",
         {""},
         true,
         nullptr,
         {"/.hidden.txt", "/a.txt", "/b.dat", "/sub/c.txt"}},
        {"the filter decides for files below a folder",
         {""},
         true,
         &txtOnly,
         {"/.hidden.txt", "/a.txt", "/sub/c.txt"}},
        {"the filter decides for file rows", {"/a.txt", "/b.dat"}, false, &txtOnly, {"/a.txt"}},
        {"files and folder rows together",
         {"/b.dat", "/sub"},
         true,
         nullptr,
         {"/b.dat", "/sub/c.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selection.Clear();
        // The counters in a request add up over several AddItems calls, so each case starts with a
        // new one.
        AddRequest r;
        r.selection = &selection;
        r.recurse = c.recurse;
        r.filter = c.filter;
        // The filter pointer and the switch that applies it are separate fields, and a filtered
        // case sets both.
        r.applyFilter = c.filter != nullptr;
        r.sorted = true;
        Names shown;
        r.itemAdded = [&](const FileListItem& item) { shown.push_back(item.path); };
        std::vector<std::string> rows;
        for (const std::string& row : c.rows)
            rows.push_back(P(row.c_str()));
        EXPECT_TRUE(AddItems(host, rows, r));
        EXPECT_EQ(Selected(), c.added);
        EXPECT_EQ(shown.size(), c.added.size());
        EXPECT_EQ(r.files, c.added.size());
        EXPECT_TRUE(r.vanished.empty());
    }
}

TEST_F(AddItemsTest, AFileAlreadyInTheSelectionIsAddedOnce) {
    // Finding duplicates must not depend on the selection being kept in order, so both settings
    // run through the same steps.
    for (bool sorted : {true, false}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        selection.Clear();
        AddRequest r;
        r.selection = &selection;
        r.sorted = sorted;
        r.recurse = true;
        int shown = 0;
        r.itemAdded = [&](const FileListItem&) { ++shown; };
        // The first call repeats a row within one list. The second scans the folder that holds the
        // same file and then names it once more. Of these four mentions of a.txt one may count,
        // which leaves the 4 files of the tree.
        ASSERT_TRUE(AddItems(host, {P("/a.txt"), P("/a.txt")}, r));
        ASSERT_TRUE(AddItems(host, {P(""), P("/a.txt")}, r));
        EXPECT_EQ(selection.size(), 4u);
        EXPECT_EQ(shown, 4);
        EXPECT_EQ(r.files, 4u);
        EXPECT_EQ(r.bytes, 3003u);
    }
}

TEST_F(AddItemsTest, AnItemTheWizardTakesOutAgainIsNotCounted) {
    for (bool recurse : {false, true}) {
        SCOPED_TRACE(recurse ? "scanned folder" : "file rows");
        selection.Clear();
        AddRequest r;
        r.selection = &selection;
        r.recurse = recurse;
        // The wizard keeps only what ends in ".txt".
        r.itemAdded = [&](const FileListItem& item) {
            // This changes the selection while AddItems is still running. AddItems has to look at
            // what is left after the callback before it counts the item, and may not rely on the
            // entry it has just added.
            if (!item.path.ends_with(".txt"))
                RemoveFileListItem(item.path, selection);
        };
        const std::vector<std::string> rows =
            recurse ? std::vector<std::string>{P("")}
                    : std::vector<std::string>{P("/a.txt"), P("/b.dat"), P("/sub/c.txt")};
        EXPECT_TRUE(AddItems(host, rows, r));
        // Had b.dat been counted before it was taken out, the bytes would be 3002 for the rows and
        // 3003 for the scan.
        EXPECT_EQ(r.files, selection.size());
        EXPECT_EQ(r.bytes, recurse ? 3u : 2u); // one byte each: a.txt, c.txt (and .hidden.txt)
        EXPECT_EQ(std::count_if(selection.begin(), selection.end(),
                                [](const FileListItem& i) { return i.path.ends_with(".dat"); }),
                  0);
    }
}

TEST_F(AddItemsTest, RowsThatVanishedAreNamedAndTheRestAdded) {
    AddRequest r;
    r.selection = &selection;
    std::vector<std::size_t> handled;
    r.rowHandled = [&](std::size_t n) { handled.push_back(n); };
    // A vanished row does not make the call fail. It is collected in `vanished` for the caller,
    // and no error is shown on the host.
    EXPECT_TRUE(AddItems(host, {P("/gone.txt"), P("/a.txt")}, r));
    EXPECT_EQ(Selected(), (Names{"/a.txt"}));
    EXPECT_EQ(r.vanished, (Names{P("/gone.txt")}));
    // The callback gets a running number that starts at 1, and the vanished row takes part in it,
    // so a progress display still reaches the end.
    EXPECT_EQ(handled, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(host.errors.empty());
}

// A host whose user presses Abort while the third row is being added.
class AbortingHost : public RecordingHost {
  public:
    // Points to the counter of the test, which the host does not own. It must be set before
    // AddItems runs, because Breathe reads it without a check.
    std::size_t* rows = nullptr;
    // The counter holds the number that rowHandled reported last, so the abort is requested in the
    // first Breathe call after it has reached 3.
    void Breathe() override {
        if (*rows == 3)
            RequestAbort();
    }
};

TEST_F(AddItemsTest, AnAbortStopsTheAddWhereItWas) {
    std::vector<std::string> rows;
    for (int i = 0; i < 10; ++i) {
        std::string path = top + "/many" + std::to_string(i);
        WriteFile(path, "x");
        rows.push_back(path);
    }
    std::size_t handled = 0;
    AbortingHost aborting;
    aborting.rows = &handled;
    AddRequest r;
    r.selection = &selection;
    r.rowHandled = [&](std::size_t n) { handled = n; };
    EXPECT_FALSE(AddItems(aborting, rows, r));
    // What was added before the abort stays in the selection; nothing is rolled back.
    EXPECT_EQ(selection.size(), 3u);
    EXPECT_EQ(AddResultText(false, r.files), "Aborted, 3 file(s) ");
    EXPECT_EQ(AddResultText(true, 12), "Completed, 12 file(s) ");
}

TEST_F(AddItemsTest, ListingShowsHiddenEntriesAndFolderKindsThroughTheFilter) {
    FolderListing all = ListFolder(top, nullptr);
    ASSERT_TRUE(all.readable);
    Names names;
    // Folders get a slash at the end to tell them from files. The file inside "sub" must not
    // appear, since a listing covers one level.
    for (const FolderEntry& e : all.entries)
        names.push_back(e.item.path.substr(top.size()) + (e.folder ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"/.hidden.txt", "/a.txt", "/b.dat", "/sub/"}));

    FilterSet small = DefaultFilterSet(UtcSystemTimeNow());
    // The fifth field is the "at least" value, counted in KiB: 3000 bytes pass the limit of 2048,
    // the files of one byte do not.
    small.size = {0, kSizeAtLeast, 0, 0, 2, 0}; // at least 2 KiB: only b.dat (and no folder)
    FolderListing filtered = ListFolder(top, &small);
    ASSERT_EQ(filtered.entries.size(), 1u);
    EXPECT_EQ(filtered.entries[0].item.path, P("/b.dat"));

    // A folder that does not exist is told from an empty one by `readable`, as both have no
    // entries.
    FolderListing missing = ListFolder(top + "/nowhere", nullptr);
    EXPECT_FALSE(missing.readable);
    EXPECT_TRUE(missing.entries.empty());
}

TEST(AddChoices, RowsAndMenuStates) {
    const std::vector<bool> marked{false, true, false, true};
    EXPECT_EQ(ChosenRows(4, marked, AddChoice::All), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(ChosenRows(4, marked, AddChoice::Marked), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(ChosenRows(4, marked, AddChoice::NotMarked), (std::vector<std::size_t>{0, 2}));

    struct Case {
        std::size_t rows, marked;
        bool all, markedOn, notMarked;
    };
    // "All" needs at least one row, "Marked" at least one marked row, and "Not Marked" fewer
    // marked rows than rows. With 3 rows and 2 marked all three are on.
    const Case cases[] = {
        {0, 0, false, false, false},
        {3, 0, true, false, true},
        {3, 2, true, true, true},
        {3, 3, true, true, false}, // every row selected: "Not Marked" has nothing to add
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.marked) + " marked");
        EXPECT_EQ(AddChoiceEnabled(AddChoice::All, c.rows, c.marked), c.all);
        EXPECT_EQ(AddChoiceEnabled(AddChoice::Marked, c.rows, c.marked), c.markedOn);
        EXPECT_EQ(AddChoiceEnabled(AddChoice::NotMarked, c.rows, c.marked), c.notMarked);
    }
}

TEST(FilterPageValues, CountsAndDatesFallBackToTheCurrentValue) {
    struct Count {
        const char* typed;
        std::uint32_t expected;
    };
    for (const Count& c : {Count{"25", 25}, Count{" 7 ", 7}, Count{"0", 9}, Count{"", 9},
                           Count{"12x", 9}, Count{"-3", 9}}) {
        SCOPED_TRACE(c.typed);
        // Blanks around a number are accepted. Zero, an empty text, trailing letters and a minus
        // sign all leave the current value of 9.
        EXPECT_EQ(TakeFilterCount(c.typed, 9), c.expected);
    }
    SystemTime current = Day(2020, 5, 6);
    current.hour = 13;
    struct Date {
        const char* typed;
        int year, month, day; // 0: the current date stays
    };
    // The tests run in the C locale, whose short dates read month/day/year with two-digit years.
    for (const Date& d : {Date{"24.12.2023", 2023, 12, 24}, Date{"12/15/26", 2026, 12, 15},
                          Date{"03/04/99", 1999, 3, 4}, Date{"2024-02-29", 2024, 2, 29},
                          Date{"02/29/2023", 0, 0, 0}, Date{"13/13/2020", 0, 0, 0},
                          Date{"not a date", 0, 0, 0}, Date{"1/2", 0, 0, 0}}) {
        SCOPED_TRACE(d.typed);
        // Dates with dots are read day first, those with slashes month first. The year 26 becomes
        // 2026 and 99 becomes 1999. February 29 is taken for 2024 but not for 2023, and a text
        // without a year is refused.
        SystemTime taken = TakeFilterDate(d.typed, current);
        // A refused text must return the current value whole, including its hour.
        if (!d.year) {
            EXPECT_EQ(taken, current);
            continue;
        }
        EXPECT_EQ(taken.year, d.year);
        EXPECT_EQ(taken.month, d.month);
        EXPECT_EQ(taken.day, d.day);
        EXPECT_EQ(taken.hour, 13); // only the date is read
    }
    // What a date field shows reads back as the same date.
    for (const SystemTime& t : {Day(2025, 12, 15), Day(1999, 1, 31), Day(2069, 7, 4)}) {
        // std::tm counts years from 1900 and months from 0, so December 2025 is stored as 125 and
        // 11.
        std::tm local{};
        local.tm_year = t.year - 1900;
        local.tm_mon = t.month - 1;
        local.tm_mday = t.day;
        SystemTime back = TakeFilterDate(GetShortDateText(local), current);
        EXPECT_EQ(std::tie(back.year, back.month, back.day), std::tie(t.year, t.month, t.day));
    }
}

TEST(FilterSets, DialogLifeOfTheThreeSets) {
    ResetAppState();
    AppState& app = App();
    app.currentFilter = DefaultFilterSet(Day(2024, 3, 15));
    app.currentFilter.name = {0, "*.doc", 1, 0};
    OpenAddFilters(app);
    EXPECT_EQ(app.workingFilter.name, app.currentFilter.name);
    EXPECT_EQ(app.appliedFilter.name, app.currentFilter.name);

    // The applied set still reads 1 afterwards, which shows that opening made separate copies.
    app.workingFilter.size.fAll = 0;
    EXPECT_EQ(app.appliedFilter.size.fAll, 1u);
    ApplyAddFilter(app);
    EXPECT_EQ(app.appliedFilter.size.fAll, 0u);
    EXPECT_EQ(app.currentFilter.size.fAll, 1u); // only closing changes the current set
    ResetFilterPage(app.workingFilter, FilterPage::Name, Day(2024, 3, 15));
    EXPECT_EQ(app.workingFilter.name, FilterName{});
    EXPECT_EQ(app.workingFilter.size.fAll, 0u); // the other pages keep their values
    // The name was reset after the last ApplyAddFilter. Finding it empty in the current set shows
    // that closing takes over the working copy, including edits that were not applied.
    CloseAddFilters(app);
    EXPECT_EQ(app.currentFilter.size.fAll, 0u);
    EXPECT_EQ(app.currentFilter.name, FilterName{});
    ResetAppState();
}

// Each test gets a configuration folder of its own through `home`, so stored values do not carry
// over, and App() is reset on both sides.
class AddStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAppState(); }
    void TearDown() override { ResetAppState(); }

    // Reads one value back the way the program would: the raw registry data goes through
    // ApplyStoredValue into fresh settings, and the field is taken from there. The result is empty
    // if the section or the value is missing. FindSetting must know the pair, because its result
    // is used without a check.
    std::optional<std::string> StoredText(std::string_view section, std::string_view name) {
        RegKey key;
        RegData data;
        const SettingField* field = FindSetting(section, name);
        if (!OpenRegKey(host, key, section) ||
            !QueryRegValue(host, key, name, field->regType(), field->size, data))
            return std::nullopt;
        Settings s;
        ApplyStoredValue(*field, data, s);
        // The constant reference selects the form of Get that returns pointers to read-only
        // fields.
        const Settings& read = s;
        ConstFieldRef value = field->Get(read);
        if (auto* text = std::get_if<const std::string*>(&value))
            return **text;
        // What is not text is a 32-bit number and comes back in decimal, so the tests compare with
        // strings such as "7".
        return std::to_string(*std::get<const std::uint32_t*>(value));
    }

    ScopedConfigHome home;
    RecordingHost host;
};

TEST_F(AddStoreTest, TheLastFolderReachesTheRegistryOnlyWhenLoggedInAndAsked) {
    struct Case {
        WizardKind kind;
        std::string_view section;
        bool loggedIn;
        std::uint32_t saveLast;
        bool stored;
    };
    const Case cases[] = {
        {WizardKind::Wipe, kSectionWipe, true, 1, true},
        {WizardKind::Wipe, kSectionWipe, true, 0, false},
        {WizardKind::Wipe, kSectionWipe, false, 1, false},
        {WizardKind::Encrypt, kSectionEncryption, true, 1, true},
        {WizardKind::Decrypt, kSectionDecryption, true, 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        AppState& app = App();
        app.loggedIn = c.loggedIn;
        // The members of `s` point into app.current, so the assignment through saveLastAddFolder
        // below changes the settings that StoreAddFolder reads.
        AddSettings s = AddSettingsOf(app.current, c.kind);
        *s.saveLastAddFolder = c.saveLast;
        // Each case uses a new folder name. The second case finds "/data/folder0" still stored
        // from the first, and only a different name shows that nothing was written this time.
        const std::string folder = "/data/folder" + std::to_string(n++);
        EXPECT_TRUE(StoreAddFolder(host, app, c.kind, folder));
        EXPECT_EQ(*s.addFolder, folder); // the current settings always take it
        EXPECT_EQ(StoredText(c.section, "Add Folder") == folder, c.stored);
    }
}

TEST_F(AddStoreTest, StoringAPageWritesOnlyItsSection) {
    FilterSet set = DefaultFilterSet(Day(2024, 3, 15));
    // The fields in order are All, Type, Min, Max, At Least and At Most. Six different values
    // would reveal two fields swapped in storing.
    set.size = {0, kSizeBetween, 5, 50, 7, 70};
    set.name = {0, "keep out", 0, 0};
    ASSERT_TRUE(StoreFilterPage(host, set, FilterPage::Size));
    // This has to come before the look-up of the missing name below, which itself reports an error
    // to the host.
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(StoredText(kSectionFilterSize, "All"), "0");
    EXPECT_EQ(StoredText(kSectionFilterSize, "Type"), "1");
    EXPECT_EQ(StoredText(kSectionFilterSize, "At Least"), "7");
    EXPECT_EQ(StoredText(kSectionFilterSize, "Max"), "50");
    EXPECT_EQ(StoredText(kSectionFilterName, "Name"), std::nullopt); // (reported as missing)

    ASSERT_TRUE(StoreFilterPage(host, set, FilterPage::Name));
    EXPECT_EQ(StoredText(kSectionFilterName, "Name"), "keep out");
}

TEST_F(AddStoreTest, LoggingInLaterLoadsTheStoredFilter) {
    // The registry gets a check value derived from the key, and LoginLater later compares a typed
    // key against it.
    const std::string key = LoginKeyFromPassword("secret");
    const std::string check = *LoginCheckValue(key);
    ASSERT_TRUE(SaveRegValue(host, RegRoot::App, kSectionPasswords, "Login Key", RegString(check)));
    ASSERT_TRUE(SaveRegValue(host, RegRoot::App, kSectionFilterName, "Name", RegString("*.odt")));
    AppState& app = App();

    struct Attempt {
        std::optional<std::string> typed;
        bool loggedIn;
    };
    // The three attempts are a cancelled prompt, a wrong password and the right one. The first two
    // must leave the user logged out without blocking the third.
    for (const Attempt& a : {Attempt{std::nullopt, false},
                             Attempt{LoginKeyFromPassword("wrong"), false}, Attempt{key, true}}) {
        EXPECT_EQ(LoginLater(host, app, [&](const std::string&) { return a.typed; }), a.loggedIn);
        EXPECT_EQ(app.loggedIn, a.loggedIn);
    }
    EXPECT_EQ(app.current.filter.name, "*.odt");
    // Logging in fills only the stored settings. This separate step copies them into the filter
    // set that the dialog starts from.
    TakeStoredFilter(app);
    EXPECT_EQ(app.currentFilter.name.pszName, "*.odt");
    // Once logged in, nobody is asked again.
    EXPECT_TRUE(LoginLater(host, app, [](const std::string&) -> std::optional<std::string> {
        ADD_FAILURE() << "asked again";
        return std::nullopt;
    }));
}

} // namespace
} // namespace vaultine
