#pragma once
// Decrypting containers, from the outside: the tool, the self-extractor, the desktop program,
// the benchmarks and the tests read a plan from the containers' headers and run it on a job's
// worker. Nothing else puts the steps of a decryption together.
#include "core/config/settings.h"
#include "core/container/arc_entry_list.h"
#include "core/container/decode.h"
#include "core/container/listing.h"
#include "core/container/output_groups.h"
#include "core/host/job_context.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vaultine {

class Host;

// What a decryption will restore, read from the containers' headers.
struct DecryptionPlan {
    OutputGroups groups;      // one per container, in the order given, with the chosen entries and
                              // where the part of each name kept on restoring begins
    ArcEntryList entries;     // every entry of every container, as the entry lists show them
                              // (none when the plan was made without them)
    ListingTotals totals;     // of every entry
    std::uint32_t chosen = 0; // the entries to restore
    // The key length of the first enciphered entry (Triple-DES counted with three keys); 0 when
    // no entry is enciphered.
    std::size_t keyBytes = 0;
    std::vector<std::string> unmatched; // names asked for that no entry answers to
    // The containers as the listing opened them, one per group: the decryption reads these very
    // files, whatever happens to their names meanwhile.
    std::vector<OpenContainer> files;
    bool legacy = false; // a container of the predecessor's format is among them
    // A plan made as the containers are read (PlanDecryptionAsRead): its groups hold no names and
    // its files no headers; each container's headers are read again as it is decrypted, and this
    // chooses its entries then.
    EntryChoice choice;
};

// Lists the containers for `restoreMode` ("Create Folder"), choosing the entries whose stored
// name or file name is in `only` (every entry when it is empty). `row` sees each entry as the
// listing adds it. Without `withEntries` the plan's entry list stays empty and no row is seen:
// a decryption that shows no list needs none. Nothing, with the failure reported, when a
// container cannot be read; an unknown file gives nothing without a message.
std::optional<DecryptionPlan> PlanDecryption(Host& host, std::span<const std::string> containers,
                                             std::uint32_t restoreMode,
                                             std::span<const std::string> only = {},
                                             const std::function<void(const ArcEntry&)>& row = {},
                                             bool withEntries = true);

// The plan of a decryption that shows nothing before it runs, read in memory that stays the same
// however many entries the containers hold: the totals, the key length and the names that match
// nothing as PlanDecryption (without the entry list) finds them, the chosen entries and their
// kept parts decided again as the decryption reads each header. Such a plan has no names to take
// out or show (RemovePlannedEntry, ForEachChosenEntry), and the reading shows no status texts.
std::optional<DecryptionPlan> PlanDecryptionAsRead(Host& host,
                                                   std::span<const std::string> containers,
                                                   std::uint32_t restoreMode,
                                                   std::span<const std::string> only = {});

// Takes one entry out of the plan: `entry` is the header of one of `files`' listed entries, and
// its container's group gives up its name (the first of that name when it holds it twice); a
// plan with the entry list loses the list's first item of that name too. False, with nothing
// changed, when the header is not the plan's or its name is no longer chosen.
bool RemovePlannedEntry(DecryptionPlan& plan, const EntryHeader& entry);

// Calls `entry` for each chosen entry of the plan, with where the part of its name kept on
// restoring begins, in the order the entry lists show them (the last one read first, as an
// unsorted list keeps them). A plan made without the entry list has everything a view needs.
void ForEachChosenEntry(
    const DecryptionPlan& plan,
    const std::function<void(const EntryHeader& entry, std::int32_t offset)>& entry);

// Works out again where the kept part of each name begins, for another "Create Folder" choice.
void SetPlanRestoreMode(DecryptionPlan& plan, std::uint32_t restoreMode);

// The worker routine that runs a plan: the job's counters start from the plan, each chosen entry
// is restored below the settings' output folder (the settings are the job's own copy), and
// names asked for that no entry answered to count as not restored.
bool DecryptContainers(JobContext& ctx, const DecryptionPlan& plan, DecryptionSettings& s);

// The routine behind it, over groups chosen by hand (one per container, holding the entry names
// to extract with their kept-part offsets). With "Wipe On Success" a container is wiped only
// when every one of its entries was restored and confirmed by its check value; the others are
// listed in the job's outcome.
// `listed` holds the containers as a listing opened them, in group order; without it each is
// opened by name.
// With `choose` the groups' names are not looked at: it chooses the entries of every container.
bool DecryptJob(JobContext& ctx, const OutputGroups& selection, DecryptionSettings& s,
                const std::vector<OpenContainer>* listed = nullptr,
                const EntryChoice* choose = nullptr);

} // namespace vaultine
