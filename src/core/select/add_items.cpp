/*
 * Fills the selection with files and folders and supports the choices made before that: which
 * folder to list, which rows to take and which filter applies. Filter sets move between a current,
 * a working and an applied copy, and typed counts and dates replace a filter value only when they
 * can be read. AddItems walks the chosen paths, sending folders to ScanFolder and everything else
 * to AddFile, while both paths keep their running totals in the one AddRequest. A callback may
 * take an item out of the selection again as it is shown, so the totals are corrected after the
 * call.
 */
#include "core/select/add_items.h"

#include "core/config/registry_store.h"
#include "core/config/settings_schema.h"
#include "core/config/settings_store.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/quiet_host.h"
#include "core/io/date_text.h"
#include "core/io/paths.h"
#include "core/select/folder_scan.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <cctype>
#include <charconv>
#include <ctime>
#include <dirent.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace vaultine {

// The result holds pointers into `s`, so writing through them changes the settings themselves, and
// they are good only as long as `s` lives. Any kind other than Decrypt and Wipe gets the
// encryption section.
AddSettings AddSettingsOf(Settings& s, WizardKind kind) {
    switch (kind) {
    case WizardKind::Decrypt: {
        DecryptionSettings& d = s.decryption;
        return {kSectionDecryption, &d.addFolder,         &d.recurseFolder, &d.applyFilter,
                &d.sortListView,    &d.saveLastAddFolder, &d.confirmCancel};
    }
    case WizardKind::Wipe: {
        WipeSettings& w = s.wipe;
        return {kSectionWipe,    &w.addFolder,         &w.recurseFolder, &w.applyFilter,
                &w.sortListView, &w.saveLastAddFolder, &w.confirmCancel};
    }
    default: {
        EncryptionSettings& e = s.encryption;
        return {kSectionEncryption, &e.addFolder,         &e.recurseFolder, &e.applyFilter,
                &e.sortListView,    &e.saveLastAddFolder, &e.confirmCancel};
    }
    }
}

void TakeStoredFilter(AppState& app) {
    FilterSetFromSettings(app.current.filter, app.currentFilter);
}

// The working set is filled from the current one and the applied set from the working one, so the
// two calls must stay in this order.
void OpenAddFilters(AppState& app) {
    CopyFilterMember(app.workingFilter, app.currentFilter);
    CopyFilterMember(app.appliedFilter, app.workingFilter);
}

void ApplyAddFilter(AppState& app) {
    CopyFilterMember(app.appliedFilter, app.workingFilter);
}

// The working set becomes the current one whether or not it was applied before.
void CloseAddFilters(AppState& app) {
    CopyFilterMember(app.currentFilter, app.workingFilter);
}

void ResetFilterPage(FilterSet& set, FilterPage page, const SystemTime& nowUtc) {
    CopyFilterPage(set, DefaultFilterSet(nowUtc), page);
}

void CopyFilterPage(FilterSet& destination, const FilterSet& source, FilterPage page) {
    switch (page) {
    case FilterPage::Name:
        destination.name = source.name;
        break;
    case FilterPage::Date:
        destination.date = source.date;
        break;
    case FilterPage::Size:
        destination.size = source.size;
        break;
    case FilterPage::Attrib:
        destination.attrib = source.attrib;
        break;
    }
}

// The set is converted into a scratch Settings and only the fields of this page's section are
// written, so the other pages and the settings in use stay untouched. Writing stops at the first
// failure; fields saved before it remain saved.
bool StoreFilterPage(Host& host, const FilterSet& set, FilterPage page) {
    // The page's numeric value is the index, so this order has to follow the values of FilterPage.
    static constexpr std::string_view kSections[] = {kSectionFilterName, kSectionFilterDate,
                                                     kSectionFilterSize, kSectionFilterAttribute};
    const std::string_view section = kSections[static_cast<int>(page)];
    Settings stored;
    FilterSetToSettings(set, stored.filter);
    for (const SettingField& field : SettingsSchema()) {
        if (field.section != section)
            continue;
        if (!SaveRegValue(host, RegRoot::App, section, field.valueName, StoredValue(field, stored)))
            return false;
    }
    return true;
}

// " 25 " gives 25. An empty text, "0", "12x", "-1" and "4294967296", which is too large for 32
// bits, all leave `current` in place.
std::uint32_t TakeFilterCount(std::string_view typed, std::uint32_t current) {
    while (!typed.empty() && typed.front() == ' ')
        typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ')
        typed.remove_suffix(1);
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    if (error != std::errc() || end != typed.data() + typed.size() || value == 0)
        return current;
    return value;
}

namespace {

// The numbers of a date text, each with the count of its digits.
std::vector<std::pair<int, std::size_t>> DigitRuns(std::string_view text) {
    std::vector<std::pair<int, std::size_t>> runs;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        int value = 0;
        // Nine digits are the most that surely fit an int. Ten digits such as "1234567890"
        // therefore become two runs, 123456789 and 0.
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) &&
               end - i < 9)
            value = value * 10 + (text[end++] - '0');
        runs.emplace_back(value, end - i);
        i = end;
    }
    return runs;
}

// Where day, month and year stand in the user's short dates, learnt from 22 November 1999.
struct DateOrder {
    int day = 1, month = 0, year = 2;
};
// The sample's day 22, month 11 and year 99 are all different, so each number tells its own place.
// "22.11.1999" gives day 0, month 1, year 2. A format that spells the month out yields only two
// numbers and keeps the default order of month, day, year.
DateOrder ShortDateOrder() {
    std::tm sample{};
    // tm counts years from 1900 and months from 0, so 99 and 10 mean November 1999.
    sample.tm_year = 99;
    sample.tm_mon = 10;
    sample.tm_mday = 22;
    sample.tm_hour = 12;
    const auto runs = DigitRuns(GetShortDateText(sample));
    DateOrder order;
    if (runs.size() != 3)
        return order;
    for (int i = 0; i < 3; ++i) {
        const int v = runs[static_cast<std::size_t>(i)].first;
        if (v == 22)
            order.day = i;
        else if (v == 11)
            order.month = i;
        else if (v == 99 || v == 1999)
            order.year = i;
        else
            return DateOrder{};
    }
    return order;
}

// The table allows 29 days in February; the last line then refuses the 29th outside leap years, so
// 29 February 2024 passes and the same day in 2023 does not. The month is tested before it is used
// as an index.
bool IsDate(const CalendarDate& d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1601 || d.year > 30827 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > kDays[d.month - 1])
        return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.month != 2 || d.day < 29 || leap;
}

// A year of one or two digits lies in 1970 to 2069.
int FullYear(int year, std::size_t digits) {
    // The count of digits decides, not the value: "69" becomes 2069 and "70" becomes 1970, while
    // "0069" stays 69 and is refused later by IsDate.
    if (digits > 2)
        return year;
    return year < 70 ? 2000 + year : 1900 + year;
}

std::optional<CalendarDate> ReadDate(std::string_view typed) {
    const auto runs = DigitRuns(typed);
    if (runs.size() != 3)
        return std::nullopt;
    CalendarDate date;
    // Four leading digits can only be a year here, so the user's own date order is not asked for.
    if (runs[0].second == 4) { // year first, as in 2024-03-15
        date = {runs[0].first, runs[1].first, runs[2].first};
    } else {
        const DateOrder order = ShortDateOrder();
        const auto& y = runs[static_cast<std::size_t>(order.year)];
        date.year = FullYear(y.first, y.second);
        date.month = runs[static_cast<std::size_t>(order.month)].first;
        date.day = runs[static_cast<std::size_t>(order.day)].first;
    }
    if (IsDate(date))
        return date;
    // Day and month the other way round, as the program's date reader takes them.
    std::optional<CalendarDate> other = ParseDateText(typed);
    if (!other)
        return std::nullopt;
    // The year comes from the third number typed, so two digits are widened by the same rule as
    // above. With month-first dates, "15/03/24" fails the first reading with month 15, and
    // whatever day and month the second reading gives are joined with 2024.
    other->year = FullYear(runs[2].first, runs[2].second);
    return IsDate(*other) ? other : std::nullopt;
}

} // namespace

SystemTime TakeFilterDate(std::string_view typed, const SystemTime& current) {
    std::optional<CalendarDate> date = ReadDate(typed);
    if (!date)
        return current;
    // Starting from a copy keeps every part of `current` other than year, month and day.
    SystemTime taken = current;
    taken.year = static_cast<std::uint16_t>(date->year);
    taken.month = static_cast<std::uint16_t>(date->month);
    taken.day = static_cast<std::uint16_t>(date->day);
    return taken;
}

// The folder is always kept for this run, but stored only when logged in and with the save setting
// on; not having to store it counts as success. `s` points into app.current, so the StoredValue
// call below already sees the new folder.
bool StoreAddFolder(Host& host, AppState& app, WizardKind kind, std::string_view folder) {
    AddSettings s = AddSettingsOf(app.current, kind);
    *s.addFolder = std::string(folder);
    if (!app.loggedIn || !*s.saveLastAddFolder)
        return true;
    const SettingField* field = FindSetting(s.section, "Add Folder");
    return field && SaveRegValue(host, RegRoot::App, s.section, field->valueName,
                                 StoredValue(*field, app.current));
}

namespace {

// lstat does not follow links, so a link to a folder is not reported as a folder.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// All names are read and the folder is closed before any entry is examined. A folder that cannot
// be opened is marked unreadable, which tells it apart from an empty one. A null `filter` lists
// everything that can still be examined; otherwise the filter is tested on folders as well as
// files.
FolderListing ListFolder(std::string_view folder, const FilterSet* filter) {
    FolderListing listing;
    std::vector<std::string> names;
    {
        DIR* dir = ::opendir(std::string(folder).c_str());
        if (!dir) {
            listing.readable = false;
            return listing;
        }
        while (const dirent* e = ::readdir(dir)) {
            std::string_view name = e->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        ::closedir(dir);
    }
    QuietHost quiet; // an entry gone since the folder was read is simply not listed
    const SystemTime now = UtcSystemTimeNow();
    listing.entries.reserve(names.size());
    for (const std::string& name : names) {
        std::string path = JoinPath(folder, name);
        if (filter) {
            FilterSet sample;
            if (!GetFilterFromFile(quiet, path, sample) || !MatchFilter(*filter, sample, now))
                continue;
        }
        std::optional<FileListItem> item = MakeFileListItem(path);
        if (!item)
            continue;
        listing.entries.push_back({std::move(*item), IsFolder(path)});
    }
    return listing;
}

// `marked` may be shorter than the row count; rows beyond its end count as not marked. With 3 rows
// and only row 0 marked, Marked gives row 0 and NotMarked gives rows 1 and 2.
std::vector<std::size_t> ChosenRows(std::size_t rowCount, const std::vector<bool>& marked,
                                    AddChoice choice) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < rowCount; ++i) {
        const bool isMarked = i < marked.size() && marked[i];
        if (choice == AddChoice::All || (choice == AddChoice::Marked) == isMarked)
            rows.push_back(i);
    }
    return rows;
}

bool AddChoiceEnabled(AddChoice choice, std::size_t rowCount, std::size_t markedCount) {
    switch (choice) {
    case AddChoice::All:
        return rowCount > 0;
    case AddChoice::Marked:
        return rowCount > 0 && markedCount > 0;
    case AddChoice::NotMarked:
        return rowCount > 0 && markedCount < rowCount;
    }
    return false;
}

namespace {

void ShowAddProgress(const AddRequest& r) {
    if (r.progress)
        r.progress(text::FormatString(text::kStrReadingFiles, {r.files}),
                   text::FormatString(text::kStrBytes, {std::to_string(r.bytes)}));
}

// The items taken out of the selection again by the one who was shown them.
struct Dropped {
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
};

// Shows a new item; an item the callee takes out of the selection again counts as dropped.
void Show(const FileListItem& item, AddRequest& r, Dropped& dropped) {
    // With nobody to show the item to, nobody can take it out, so the lookup is not needed.
    if (!r.itemAdded)
        return;
    const std::string path = item.path; // the item may be gone when the call returns
    // The size is taken before the call and cut to 32 bits just as AddFile does when adding, so
    // what is subtracted equals what was added.
    const auto size = static_cast<std::uint32_t>(item.size);
    r.itemAdded(item);
    if (!r.selection->Find(path)) {
        ++dropped.files;
        dropped.bytes += size;
    }
}

// Adds one file row; false when it was not added.
bool AddFile(const std::string& path, AddRequest& r, const SystemTime& now) {
    // Both the switch and a filter set are needed for filtering. A file that cannot be examined is
    // listed as vanished, while one that merely does not match is left out without a trace.
    if (r.applyFilter && r.filter) {
        QuietHost quiet;
        FilterSet sample;
        if (!GetFilterFromFile(quiet, path, sample)) {
            r.vanished.push_back(path);
            return false;
        }
        if (!MatchFilter(*r.filter, sample, now))
            return false;
    }
    bool added = false;
    const FileListItem* item = AddFileListItem(path, *r.selection, r.sorted, &added);
    if (!item) {
        r.vanished.push_back(path);
        return false;
    }
    // An item that comes back with `added` still false was not newly added, so it is neither
    // counted nor shown again.
    if (!added)
        return false;
    // The totals go up before the item is shown, because `item` may no longer be valid afterwards.
    // If the callee drops it, a count of 5 goes to 6 and back to 5, and the caller is told that
    // nothing was added.
    ++r.files;
    r.bytes += static_cast<std::uint32_t>(item->size);
    Dropped dropped;
    Show(*item, r, dropped);
    r.files -= dropped.files;
    r.bytes -= dropped.bytes;
    return dropped.files == 0;
}

} // namespace

// Handles the paths in order and returns false only after an abort or an unfinished folder scan.
// Paths that cannot be examined are collected in `vanished` and do not stop the run. The totals in
// `r` continue from the values the caller set.
bool AddItems(Host& host, const std::vector<std::string>& paths, AddRequest& r) {
    if (!r.selection)
        return true;
    const SystemTime now = UtcSystemTimeNow();
    std::size_t handled = 0;
    for (const std::string& path : paths) {
        struct stat st {};
        // lstat reports a link as a link, so one that points to a folder goes to AddFile and is
        // not scanned.
        if (::lstat(path.c_str(), &st) != 0) {
            r.vanished.push_back(path);
        } else if (S_ISDIR(st.st_mode)) {
            // Without recursion a folder adds nothing, yet it still counts as a handled row below.
            if (r.recurse) {
                ScanRecord scan;
                scan.selection = r.selection;
                scan.filter = r.filter;
                scan.recurse = true;
                scan.applyFilter = r.applyFilter;
                scan.sorted = r.sorted;
                Dropped dropped;
                // The lambda refers to `dropped` and `r`, so both must outlive the scan.
                scan.itemAdded = [&](const FileListItem& item) { Show(item, r, dropped); };
                scan.progress = r.progress;
                // The scan starts from the running totals, so its result replaces them and is not
                // added to them. With 10 files before, 5 found and 2 dropped, scan.files ends at
                // 15 and r.files becomes 13.
                scan.files = r.files;
                scan.bytes = r.bytes;
                const bool finished = ScanFolder(host, path, scan);
                r.files = scan.files - dropped.files;
                r.bytes = scan.bytes - dropped.bytes;
                // The totals are written back before this test, so an unfinished scan still leaves
                // the count of what it added.
                if (!finished)
                    return false;
            }
        } else if (AddFile(path, r, now) && r.files % 50 == 0) {
            // Progress appears only when a file was really added and the total is a multiple of
            // 50; skipped files do not repeat the text.
            ShowAddProgress(r);
        }
        ++handled;
        if (r.rowHandled)
            r.rowHandled(handled);
        // The host gets its turn after each path and before the abort test, so an abort raised
        // during that turn takes effect at once, even after the last path.
        host.Breathe();
        if (AbortSeen())
            return false;
    }
    return true;
}

std::string AddResultText(bool completed, std::uint32_t files) {
    return text::FormatString(completed ? text::kStrCompleted : text::kStrAborted, {files});
}

} // namespace vaultine
