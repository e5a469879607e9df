#pragma once
// What the registry view shows: the chain of keys down to the program's branch, then each section
// with one line per stored value ("name = text"), read through the registry store.
#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

class Host;

struct RegistryViewSection {
    std::string name;
    bool opened = false;            // false: the section could not be opened (reported)
    std::vector<std::string> lines; // the values in the order the view inserts them
};

// "HKEY_CURRENT_USER", "Software", the maker, the product and "CurrentVersion".
std::vector<std::string> RegistryViewChain();

// Every section in the order the view inserts them, its values read with the store's checks: a
// value that cannot be read is reported by the store and left out. Strings read as up to 260
// bytes and show as text, numbers as signed decimals, times as their eight words.
std::vector<RegistryViewSection> ReadRegistryView(Host& host);

} // namespace vaultine
