#pragma once
// The rule for an item that is there already: an entry of the container an input would replace
// (encrypting, "Mode Replace") or a file an entry would overwrite (decrypting, "Mode OverWrite").
// Both read the same five codes (Ask, Never, Always, Newer, Older); they differ in what Newer and
// Older compare and in where the same second falls, which each function below spells out.
#include <cstdint>

namespace vaultine {

enum class ExistingItemChoice { Ask, Replace, Keep };

// Encrypting: an input whose name the container holds. Newer replaces the entry when the input was
// last written in a later second than the entry; Older replaces it in every other case, so the two
// rules divide all pairs of times between them and the same second counts as older.
ExistingItemChoice ChooseForStoredEntry(std::uint32_t ruleCode, std::uint64_t inputSeconds,
                                        std::uint64_t entrySeconds);

// Decrypting: an entry whose output file exists. Newer overwrites a file last written in a later
// second than the entry, Older one written in an earlier second; a file of the entry's own second
// is kept by both.
ExistingItemChoice ChooseForExistingFile(std::uint32_t ruleCode, std::uint64_t fileSeconds,
                                         std::uint64_t entrySeconds);

} // namespace vaultine
