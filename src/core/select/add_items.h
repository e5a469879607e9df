#pragma once
// What the Add Items dialog does, without its window: the wizard settings it reads and writes,
// the life of the three filter sets while it is open, storing a filter page or the last folder,
// listing a folder through the working filter, and adding chosen rows to a wizard's selection.
#include "core/config/app_state.h"
#include "core/container/file_list.h"
#include "core/select/filter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

class Host;

// The settings of the wizard that opened the dialog, in its own section.
struct AddSettings {
    std::string_view section;   // "Encryption", "Decryption" or "Wipe"
    std::string* addFolder;     // the start folder, and where the dialog leaves its last folder
    std::uint32_t* recurse;     // "Recurse Folder" ("Recurse SubFolder" for wiping)
    std::uint32_t* applyFilter; // "Apply Filter"
    std::uint32_t* sortListView;
    std::uint32_t* saveLastAddFolder;
    std::uint32_t* confirmCancel;
};
// The encryption settings for any kind that is not decryption or wiping.
AddSettings AddSettingsOf(Settings& settings, WizardKind kind);

// The current filter set from the stored filter of the settings (after loading or logging in).
void TakeStoredFilter(AppState& app);
// Opening the dialog: working = current, applied = working.
void OpenAddFilters(AppState& app);
// "A&pply": applied = working.
void ApplyAddFilter(AppState& app);
// Closing the dialog: current = working.
void CloseAddFilters(AppState& app);

// The four filter pages, in tab order.
enum class FilterPage { Name = 0, Date = 1, Size = 2, Attrib = 3 };

// Gives one member of `set` its default values; the date range ends at `nowUtc`.
void ResetFilterPage(FilterSet& set, FilterPage page, const SystemTime& nowUtc);
// Copies one member from `source` (the whole member, dates with their time of day).
void CopyFilterPage(FilterSet& destination, const FilterSet& source, FilterPage page);
// Writes one member to its registry section ("Filter Name", ...), value by value, stopping at
// the first failure (reported by the store).
bool StoreFilterPage(Host& host, const FilterSet& set, FilterPage page);

// A number taken from a filter page's field: 0 (or nothing readable) keeps the current value.
std::uint32_t TakeFilterCount(std::string_view typed, std::uint32_t current);
// A date taken from a filter page's field: its year, month and day replace those of `current`
// (time of day kept); a text that is no valid date keeps `current`. The text is read in the order
// of the user's short dates (so what the field showed reads back unchanged), year first when it
// begins with four digits, else as the program's date reader takes it; a year of two digits
// lies in 1970 to 2069.
SystemTime TakeFilterDate(std::string_view typed, const SystemTime& current);

// Leaves `folder` as the wizard's last folder and, when logged in with "Save last Add Folder" on,
// writes it to the registry at once. False when that write failed (reported by the store).
bool StoreAddFolder(Host& host, AppState& app, WizardKind kind, std::string_view folder);

// One row of the contents list.
struct FolderEntry {
    FileListItem item; // path, size, time and their texts
    bool folder = false;
};
struct FolderListing {
    bool readable = true; // false when the folder could not be opened (then nothing is listed)
    std::vector<FolderEntry> entries; // in the order the folder gives them
};
// Every file-system object of `folder`, hidden ones included; with `filter`, only those that
// pass it. Entries that vanish while being read are passed over.
FolderListing ListFolder(std::string_view folder, const FilterSet* filter);

// Which rows an add takes.
enum class AddChoice { All, Marked, NotMarked };
// The row numbers of `choice` among `rowCount` rows, in order.
std::vector<std::size_t> ChosenRows(std::size_t rowCount, const std::vector<bool>& marked,
                                    AddChoice choice);
// Whether the menu offers `choice` with `rowCount` rows of which `markedCount` are marked.
bool AddChoiceEnabled(AddChoice choice, std::size_t rowCount, std::size_t markedCount);

struct AddRequest {
    FileList* selection = nullptr;
    const FilterSet* filter = nullptr; // tested when `applyFilter` is set
    bool applyFilter = false;
    bool recurse = false; // a folder adds the files below it; without, a folder adds nothing
    bool sorted = false;  // the selection's order rule
    // Called with each new item. It may take the item out of the selection again (the decrypt
    // wizard keeps only encrypted files); the item then counts as not added.
    std::function<void(const FileListItem&)> itemAdded;
    // "Reading, %lu file(s) read " and "%s bytes ", every 50 items of the selection.
    std::function<void(std::string_view files, std::string_view bytes)> progress;
    // After each chosen row, with the number of rows handled.
    std::function<void(std::size_t handled)> rowHandled;
    // The selection's figures: start them at its totals.
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    // Rows that were no longer there when their turn came.
    std::vector<std::string> vanished;
};

// Adds the items at `paths` to the selection: a file that passes the filter and is not there
// yet, or with recursion the files below a folder. Lets the host breathe after each row and
// stops at an abort request: false when it stopped so.
bool AddItems(Host& host, const std::vector<std::string>& paths, AddRequest& request);
// "Completed, %lu file(s) " or "Aborted, %lu file(s) ".
std::string AddResultText(bool completed, std::uint32_t files);

} // namespace vaultine
