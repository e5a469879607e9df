#pragma once
// The in-memory lists of the program: the selection of a wizard (`FileList`), and the machinery
// shared with the archive-entry list and the output groups. A list keeps one of two orders:
// - sorted: descending by the locale's case-sensitive collation (strcoll) of the names, no two
//   items with the same name (adding an existing name returns that item);
// - unsorted: each new item goes to the front.
// The order rule is a property of the list: the flag of the first insertion into an empty list
// chooses it, and an insertion with the other flag converts the list (sorting it, dropping later
// duplicates, or keeping the order and going on with front insertion).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vaultine {

// The sort key of a name: its strxfrm image, a NUL, then the name's own bytes, so byte-wise
// comparison of keys orders like strcoll and two different names never share a key.
std::string CollationKey(std::string_view name);

template <class Item, std::string Item::*Name> class ItemList {
  public:
    using Storage = std::list<Item>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    bool sorted() const { return sorted_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    // Adds `item` by the order rule of `sorted`; returns the list's item of that name and whether
    // it is the new one (a sorted list returns its existing item instead of a second one).
    std::pair<Item*, bool> Insert(Item item, bool sorted) {
        if (items_.empty())
            SetMode(sorted);
        else if (sorted != sorted_)
            Reorder(sorted);
        iterator it;
        if (!sorted_) {
            it = items_.insert(items_.begin(), std::move(item));
        } else {
            std::string key = CollationKey(item.*Name);
            auto at = byKey_.lower_bound(key); // the first item not above the new one
            if (at != byKey_.end() && at->first == key)
                return {&*at->second, false};
            it = items_.insert(at == byKey_.end() ? items_.end() : at->second, std::move(item));
            Index({it, byKey_.emplace_hint(at, std::move(key), it)});
            return {&*it, true};
        }
        Index({it, {}});
        return {&*it, true};
    }

    // The first item in list order with exactly this name, or null.
    Item* Find(std::string_view name) {
        iterator it = Locate(name);
        return it == items_.end() ? nullptr : &*it;
    }
    const Item* Find(std::string_view name) const {
        return const_cast<ItemList*>(this)->Find(name);
    }

    // Unlinks and frees the first item in list order with this name.
    bool Remove(std::string_view name) {
        iterator it = Locate(name);
        if (it == items_.end())
            return false;
        Erase(it);
        return true;
    }

    // Unlinks and frees one item; returns the item after it.
    iterator Erase(iterator it) {
        auto found = byName_.find((*it).*Name);
        Slot& same = found->second;
        if (same.top.it == it) {
            if (sorted_)
                byKey_.erase(same.top.key);
            if (!same.rest || same.rest->empty()) {
                byName_.erase(found);
            } else {
                same.top = same.rest->back();
                same.rest->pop_back();
            }
        } else {
            auto entry = std::find_if(same.rest->begin(), same.rest->end(),
                                      [&](const Entry& e) { return e.it == it; });
            if (sorted_)
                byKey_.erase(entry->key);
            same.rest->erase(entry);
        }
        return items_.erase(it);
    }

    void Clear() {
        byKey_.clear();
        byName_.clear();
        items_.clear();
    }

  private:
    // The first item of that name in list order, or end().
    iterator Locate(std::string_view name) {
        auto found = byName_.find(name);
        return found == byName_.end() ? items_.end() : found->second.top.it;
    }

    void SetMode(bool sorted) {
        sorted_ = sorted;
        byKey_.clear();
        byName_.clear();
    }

    // Converts a list that holds items to the other order rule.
    void Reorder(bool sorted) {
        SetMode(sorted);
        if (sorted) {
            for (auto it = items_.begin(); it != items_.end();) {
                if (byKey_.emplace(CollationKey((*it).*Name), it).second)
                    ++it;
                else
                    it = items_.erase(it); // a later duplicate of a name already kept
            }
            Storage ordered;
            for (auto k = byKey_.begin(); k != byKey_.end(); ++k) {
                ordered.splice(ordered.end(), items_, k->second);
                Index({k->second, k});
            }
            items_.swap(ordered);
            return;
        }
        // From the back, so that the front-most item of a name ends last (found first).
        for (auto it = items_.end(); it != items_.begin();) {
            --it;
            Index({it, {}});
        }
    }

    using KeyIndex = std::map<std::string, iterator, std::greater<>>;
    struct Entry {
        iterator it;
        typename KeyIndex::iterator key; // a sorted list's entry of the item in `byKey_`
    };

    Storage items_;
    bool sorted_ = false;
    // A sorted list is also indexed by collation key (greatest first, the list's own order), so the
    // place of a new item takes a logarithmic number of byte-wise key comparisons.
    KeyIndex byKey_;
    // Every list is indexed by name (views of the items' own names, which therefore must not be
    // changed in place), so a lookup takes constant time. The first item of a name in list order
    // is kept in the index itself: most names have one item, which then costs no allocation.
    struct Slot {
        Entry top; // the first in list order
        // The others, in reverse list order; made only for a name held twice, so a slot of a
        // hundred thousand distinct names costs a pointer rather than an empty vector each.
        std::unique_ptr<std::vector<Entry>> rest;
    };
    std::unordered_map<std::string_view, Slot> byName_;

    // Indexes an item that is now the first of its name in list order.
    void Index(Entry entry) {
        auto [slot, added] = byName_.try_emplace((*entry.it).*Name);
        if (!added) {
            if (!slot->second.rest)
                slot->second.rest = std::make_unique<std::vector<Entry>>();
            slot->second.rest->push_back(slot->second.top);
        }
        slot->second.top = entry;
    }
};

// One item of a selection.
struct FileListItem {
    std::string path;       // full path of a file or folder
    std::int32_t size = 0;  // the low 32 bits of the size, as the selection has always kept it
    std::string sizeText;   // "%10d"
    std::uint32_t time = 0; // last write, seconds since 1970 (for ordering)
    std::string dateText;   // last write, "%8s  %8s": short date and 24-hour time
    std::string typeName;   // the desktop's type name; filled by the desktop program
};

using FileList = ItemList<FileListItem, &FileListItem::path>;

// The item of an existing file or folder (symbolic links are not followed; a folder counts 0
// bytes); nothing when the path does not exist.
std::optional<FileListItem> MakeFileListItem(std::string_view path);

// Returns the selection's item of `path`, adding it by the order rule when it is not there yet
// (a selection never holds a path twice); null when the path does not exist. `added` tells
// whether the item is new.
FileListItem* AddFileListItem(std::string_view path, FileList& list, bool sorted,
                              bool* added = nullptr);
FileListItem* FindFileListItem(std::string_view path, FileList& list);
const FileListItem* FindFileListItem(std::string_view path, const FileList& list);
bool RemoveFileListItem(std::string_view path, FileList& list);
std::size_t CountFileListItems(const FileList& list);
void FreeFileList(FileList& list);

} // namespace vaultine
