#include "core/jobs/decryption.h"

#include "core/container/decode.h"
#include "core/container/entry_names.h"
#include "core/container/file_kind.h"
#include "core/container/restored_names.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/io/paths.h"
#include "core/jobs/wipe.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>

#include <iterator>
#include <unistd.h>
#include <unordered_map>

namespace vaultine {

namespace {

// Whether an entry's stored name answers to the names in `only` (every name does when it is
// empty), by stored name, by the name the listing shows or by file name; the names it answers to
// are marked in `matched`.
bool Answers(std::string_view name, std::span<const std::string> only, std::vector<bool>* matched) {
    if (only.empty())
        return true;
#ifdef VAULTINE_COMPACT // the stubs take no names to choose
    const std::string_view native = name;
#else
    const std::string native = NativeEntryName(name);
#endif
    const std::string_view file = PathFindFileName(native);
    bool answers = false;
    for (std::size_t i = 0; i < only.size(); ++i)
        if (only[i] == name || only[i] == native || only[i] == file) {
            answers = true;
            if (matched)
                (*matched)[i] = true;
        }
    return answers;
}

std::vector<std::string> Unmatched(std::span<const std::string> only,
                                   const std::vector<bool>& matched) {
    std::vector<std::string> unmatched;
    for (std::size_t i = 0; i < only.size(); ++i)
        if (!matched[i])
            unmatched.push_back(only[i]);
    return unmatched;
}

// Keeps in each group only the entries named in `only` (as Answers says); returns the names no
// entry answered to.
std::vector<std::string> ChooseEntries(OutputGroups& groups, std::span<const std::string> only) {
    std::vector<bool> matched(only.size());
    for (OutputGroup& g : groups)
        for (auto it = g.names.begin(); it != g.names.end();)
            it = Answers(it->name, only, &matched) ? std::next(it) : g.names.Erase(it);
    return Unmatched(only, matched);
}

// The key length of the first enciphered entry read, or 0 when none is.
std::size_t FirstKeyBytes(const std::vector<OpenContainer>& files) {
    for (const OpenContainer& file : files)
        for (const ListedEntry& e : file.entries)
            if (const std::size_t bytes = LongestKeyBytes(e.header.encryptionType))
                return bytes;
    return 0;
}

} // namespace

bool DecryptJob(JobContext& ctx, const OutputGroups& selection, DecryptionSettings& s,
                const std::vector<OpenContainer>* listed, const EntryChoice* choose) {
    DecodeJobState state;
    // A failed job leaves no empty folder of its own making behind.
    auto failed = [&state] {
        state.RemoveEmptyMade();
        return false;
    };
    std::size_t index = 0;
    for (const OutputGroup& group : selection) {
        if (AbortSeen())
            return failed();
        ContainerOutcome done;
        const OpenContainer* file = listed && index < listed->size() ? &(*listed)[index] : nullptr;
        ++index;
        if (!decode(ctx, group, s, &done, file, &state, choose))
            return failed();
#ifdef VAULTINE_COMPACT
        // The self-extractor never wipes (its own file is the container); leaving the wiping
        // out keeps its stub within the size the format fixes.
        continue;
#endif
        if (!s.wipeOnSuccess)
            continue;
        // A container goes only when every one of its entries is back and confirmed by its check
        // value, and only the very file that was read.
        std::optional<FileIdentity> now = IdentityOf(group.name);
        if (done.checked != done.entries) {
            ctx.Warn(text::FormatString(text::kStrNotWipedEntries,
                                        {group.name,
                                         static_cast<unsigned long>(done.entries - done.checked),
                                         static_cast<unsigned long>(done.entries)}));
            ctx.outcome.notWiped.push_back(group.name);
            continue;
        }
        if (!now || *now != done.container) {
            ctx.Warn(text::FormatString(text::kStrNotWipedChanged, {group.name}));
            ctx.outcome.notWiped.push_back(group.name);
            continue;
        }
        ::sync(); // the restored files reach the disk before their only other copy goes
        WipeOnSuccess(ctx, {group.name}, WipeParamsOf(s));
    }
    if (AbortSeen())
        return failed();
    SetLastErrorNumber(0);
    return true;
}

std::optional<DecryptionPlan> PlanDecryption(Host& host, std::span<const std::string> containers,
                                             std::uint32_t restoreMode,
                                             std::span<const std::string> only,
                                             const std::function<void(const ArcEntry&)>& row,
                                             bool withEntries) {
    DecryptionPlan plan;
    bool legacy = false;
    // A list inserts at its front, so the last container goes in first.
    for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
        AddOutputGroup(*it, plan.groups, false);
        legacy = legacy || ClassifyContainer(*it).kind == kKindLegacy;
    }
    if (!ListArcFiles(host, plan.groups, withEntries ? &plan.entries : nullptr, restoreMode, row,
                      plan.totals, &plan.files))
        return std::nullopt;
    if (!only.empty())
        plan.unmatched = ChooseEntries(plan.groups, only);
    plan.legacy = legacy;
    SetRestoreOffsets(plan.groups, StoredNameRestoreRule(restoreMode, legacy));
    for (const OutputGroup& g : plan.groups)
        plan.chosen += static_cast<std::uint32_t>(g.names.size());
    plan.keyBytes = FirstKeyBytes(plan.files);
    return plan;
}

#ifndef VAULTINE_COMPACT
std::optional<DecryptionPlan> PlanDecryptionAsRead(Host& host,
                                                   std::span<const std::string> containers,
                                                   std::uint32_t restoreMode,
                                                   std::span<const std::string> only) {
    DecryptionPlan plan;
    // A list inserts at its front, so the last container goes in first.
    for (auto it = containers.rbegin(); it != containers.rend(); ++it)
        AddOutputGroup(*it, plan.groups, false);
    std::vector<bool> matched(only.size());
    auto kept = std::make_shared<KeptParts>();
    std::uint64_t count = 0, bytes = 0;
    for (const OutputGroup& group : plan.groups) {
        if (AbortRequested())
            return std::nullopt;
        UniqueFd fd(::open(group.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fd) {
            ReportFailure(host, "ListArcFiles", LogPolicy::Log, text::kErrCreateFileRead,
                          {group.name, static_cast<long>(errno)});
            return std::nullopt;
        }
        const ContainerKind kind = ClassifyContainer(fd.get());
        if (kind.kind == kKindUnknown)
            return std::nullopt;
        plan.legacy = plan.legacy || kind.kind == kKindLegacy;
        const bool ok =
            ForEachHeader(host, fd.get(), kind, [&](const EntryHeader& h, std::uint64_t) {
                ++count;
                bytes += h.originalSize;
                if (!plan.keyBytes)
                    plan.keyBytes = LongestKeyBytes(h.encryptionType);
                if (Answers(h.name, only, &matched)) {
                    ++plan.chosen;
                    kept->See(h.name);
                }
                return !AbortRequested();
            });
        if (!ok)
            return std::nullopt;
        plan.files.push_back({std::move(fd), kind, {}});
    }
    plan.totals = {count, bytes};
    plan.unmatched = Unmatched(only, matched);
    plan.choice = [kept, rule = StoredNameRestoreRule(restoreMode, plan.legacy),
                   only = std::vector<std::string>(only.begin(), only.end())](
                      std::string_view name) -> std::optional<std::int32_t> {
        if (!Answers(name, only, nullptr))
            return std::nullopt;
        return kept->Of(rule, name);
    };
    SetLastErrorNumber(0);
    return plan;
}
#endif

bool RemovePlannedEntry(DecryptionPlan& plan, const EntryHeader& entry) {
    // The container whose listing holds this very header, and its group.
    auto group = plan.groups.begin();
    for (const OpenContainer& file : plan.files) {
        if (group == plan.groups.end())
            break;
        const bool here = !file.entries.empty() && &entry >= &file.entries.front().header &&
                          &entry <= &file.entries.back().header;
        if (here) {
            if (!group->names.Remove(entry.name))
                return false;
            if (!plan.entries.empty())
                RemoveArcEntry(entry.name, plan.entries);
            --plan.chosen;
            --plan.totals.files;
            plan.totals.bytes -= std::min<std::uint64_t>(plan.totals.bytes, entry.originalSize);
            return true;
        }
        ++group;
    }
    return false;
}

void ForEachChosenEntry(
    const DecryptionPlan& plan,
    const std::function<void(const EntryHeader& entry, std::int32_t offset)>& entry) {
    std::vector<const OutputGroup*> groups;
    for (const OutputGroup& g : plan.groups)
        groups.push_back(&g);
    for (std::size_t i = std::min(groups.size(), plan.files.size()); i-- > 0;) {
        // How often each name is still chosen here: a container may hold a name twice.
        std::unordered_map<std::string_view, std::pair<int, std::int32_t>> chosen;
        for (const GroupName& n : groups[i]->names) {
            auto& [count, offset] = chosen[n.name];
            ++count;
            offset = n.keptOffset;
        }
        const std::vector<ListedEntry>& listed = plan.files[i].entries;
        for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
            auto found = chosen.find(it->header.name);
            if (found == chosen.end() || found->second.first == 0)
                continue;
            --found->second.first;
            entry(it->header, found->second.second);
        }
    }
}

void SetPlanRestoreMode(DecryptionPlan& plan, std::uint32_t restoreMode) {
    const RestoreRule rule = StoredNameRestoreRule(restoreMode, plan.legacy);
    SetRestoreOffsets(plan.groups, rule);
    SetRestoreOffsets(plan.entries, rule);
}

namespace {

// The self-extractor's plans always hold their names.
const EntryChoice* ChoiceOf(const DecryptionPlan& plan) {
#ifdef VAULTINE_COMPACT
    (void)plan;
    return nullptr;
#else
    return plan.choice ? &plan.choice : nullptr;
#endif
}

} // namespace

bool DecryptContainers(JobContext& ctx, const DecryptionPlan& plan, DecryptionSettings& s) {
    ctx.counters.files = plan.chosen;
    ctx.counters.filesLeft = plan.chosen;
    ctx.counters.bytesTotal = plan.totals.bytes;
    const bool ok = DecryptJob(ctx, plan.groups, s, &plan.files, ChoiceOf(plan));
    ctx.outcome.notRestored += static_cast<std::uint32_t>(plan.unmatched.size());
    return ok;
}

} // namespace vaultine
