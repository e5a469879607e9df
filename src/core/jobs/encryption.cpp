#include "core/jobs/encryption.h"

#include "core/container/encode.h"
#include "core/container/output_groups.h"
#include "core/crypto/cipher_table.h"
#include "core/host/abort_flag.h"
#include "core/host/host.h"
#include "core/host/report.h"
#include "core/io/file_info.h"
#include "core/io/last_error.h"
#include "core/jobs/wipe.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"
#include "core/text/string_table.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vaultine {

namespace {

// The inputs a job may wipe: those stored in an output it completed, never one of its outputs
// (an output of one group can be an input of another, or lie in a selected folder).
std::vector<std::string> WipeCandidates(JobContext& ctx, const std::vector<std::string>& stored,
                                        const std::vector<FileIdentity>& outputs) {
    std::vector<std::string> wipe;
    for (const std::string& input : stored) {
        std::optional<FileIdentity> id = IdentityOf(input);
        if (id && std::find(outputs.begin(), outputs.end(), *id) != outputs.end()) {
            ctx.Warn(text::FormatString(text::kStrNotWipedIsOutput, {input}));
            ctx.outcome.notWiped.push_back(input);
        } else
            wipe.push_back(input);
    }
    return wipe;
}

void NoteNotStored(JobContext& ctx, const OutputGroup& group,
                   const std::vector<std::string>& stored) {
    for (const GroupName& input : group.names)
        if (std::find(stored.begin(), stored.end(), input.name) == stored.end()) {
            ctx.Warn(text::FormatString(text::kStrNotWipedNoOutput, {input.name}));
            ctx.outcome.notWiped.push_back(input.name);
        }
}

// Wipes what the finished job stored; what stays in place is listed in the job's outcome (the
// encryption itself succeeded). False only after an abort request.
bool WipeStored(JobContext& ctx, const EncryptionSettings& s,
                const std::vector<std::pair<const OutputGroup*, std::vector<std::string>>>& done,
                const std::vector<FileIdentity>& outputs) {
    std::vector<std::string> wipe;
    for (const auto& [group, stored] : done) {
        NoteNotStored(ctx, *group, stored);
        for (std::string& path : WipeCandidates(ctx, stored, outputs))
            wipe.push_back(std::move(path));
    }
    WipeOnSuccess(ctx, wipe, WipeParamsOf(s));
    return !AbortSeen();
}

// The groups whose output is an input of this job (the same path, or the same file under another
// name): writing the output would replace an input before or after it is read. Found before
// anything is written. Inputs are looked at by identity only when an output exists already, so a
// job making new outputs costs one stat per output.
std::unordered_set<const OutputGroup*> OutputsOverInputs(const OutputGroups& groups,
                                                         const EncryptionSettings& s) {
    std::unordered_set<std::string_view> inputs;
    for (const OutputGroup& g : groups)
        for (const GroupName& n : g.names)
            inputs.insert(n.name);
    std::unordered_set<const OutputGroup*> clashes;
    std::map<std::pair<dev_t, ino_t>, const OutputGroup*> existing;
    for (const OutputGroup& g : groups) {
        const std::string output = OutputPathOf(g.name, s);
        if (inputs.contains(output))
            clashes.insert(&g);
        else if (std::optional<FileIdentity> id = IdentityOf(output))
            existing.emplace(std::pair{id->device, id->inode}, &g);
    }
    if (!existing.empty())
        for (const OutputGroup& g : groups)
            for (const GroupName& n : g.names)
                if (std::optional<FileIdentity> id = IdentityOf(n.name))
                    if (auto at = existing.find({id->device, id->inode}); at != existing.end())
                        clashes.insert(at->second);
    return clashes;
}

// Counts the inputs of a group whose output is not written: done with for the progress, left
// undone for the job's outcome.
void PassOverGroup(JobContext& ctx, const OutputGroup& group) {
    const auto count = static_cast<std::uint32_t>(group.names.size());
    ctx.outcome.notEncrypted += count;
    ctx.counters.filesLeft -= std::min(ctx.counters.filesLeft.load(), count);
    ctx.ShowFilesLeft();
}

} // namespace

bool EncryptPerFile(JobContext& ctx, const FileList& selection, EncryptionSettings& s) {
    OutputGroups groups;
    if (!BuildOutputGroups(selection, groups, std::nullopt, s.extensionName, selection.sorted()))
        return ReportFailure(ctx.host, "EncryptPerFile", LogPolicy::Log, text::kErrGlobalAlloc,
                             {0UL, static_cast<long>(ENOMEM)});
    // Inputs are wiped once every output is complete, so that no output of this job (which may
    // be another group's input) is wiped.
    std::vector<std::pair<const OutputGroup*, std::vector<std::string>>> done;
    std::vector<FileIdentity> outputs;
    const std::unordered_set<const OutputGroup*> clashes = OutputsOverInputs(groups, s);
    for (const OutputGroup& group : groups) {
        if (AbortSeen())
            return false;
        std::string output = OutputPathOf(group.name, s);
        if (clashes.contains(&group)) {
            for (const GroupName& input : group.names)
                ctx.Warn(text::FormatString(text::kStrOutputIsInput, {input.name, output}));
            PassOverGroup(ctx, group);
            done.emplace_back(&group, std::vector<std::string>());
            continue;
        }
        std::vector<std::string> stored;
        if (!encode(ctx, output, group, s, &stored))
            return false;
        if (!stored.empty())
            if (std::optional<FileIdentity> id = IdentityOf(output))
                outputs.push_back(*id);
        done.emplace_back(&group, std::move(stored));
    }
    if (s.wipeOnSuccess && !WipeStored(ctx, s, done, outputs))
        return false;
    SetLastErrorNumber(0);
    return true;
}

bool EncryptToArchive(JobContext& ctx, const FileList& selection, EncryptionSettings& s) {
    OutputGroups groups;
    if (!BuildOutputGroups(selection, groups, s.archiveName, std::nullopt, selection.sorted()) ||
        groups.empty())
        return ReportFailure(ctx.host, "EncryptToArchive", LogPolicy::Log, text::kErrGlobalAlloc,
                             {0UL, static_cast<long>(ENOMEM)});
    const OutputGroup& group = *groups.begin();
    const std::uint32_t files = ctx.counters.files;
    const std::string output = OutputPathOf(group.name, s);
    std::vector<std::string> stored;
    if (!encode(ctx, output, group, s, &stored))
        return false;
    if (s.wipeOnSuccess) {
        ctx.counters.bytesDone = 0;
        ctx.counters.filesLeft = files;
        ctx.host.SetRunText(RunText::Output, text::FormatString(text::kStrOutputFile, {""}));
        ctx.host.SetRunText(
            RunText::Compression,
            text::FormatString(
                text::kStrLineWipeZeros,
                {text::LoadString(s.writeZerosAtLastPass ? text::kStrYes : text::kStrNo)}));
        std::vector<FileIdentity> outputs;
        if (std::optional<FileIdentity> id = IdentityOf(output))
            outputs.push_back(*id);
        if (!WipeStored(ctx, s, {{&group, std::move(stored)}}, outputs))
            return false;
    }
    SetLastErrorNumber(0);
    return true;
}

namespace {

// What the format's ciphers do not protect against, said once per job and never in its way.
void WarnOfCipherLimits(JobContext& ctx, const EncryptionSettings& s, std::uint64_t bytes) {
    if (s.encryptionType == kEncNone)
        return;
    if (s.encryptionType == kEncDes)
        Report(ctx.host, MakeWarning(text::kStrWarnDesAlone));
    if (s.encryptionMode == kModeEcb)
        Report(ctx.host, MakeWarning(text::kStrWarnEcb));
    // Blocks of 64 bits collide after about 2^32 of them (32 GiB); a tenth of that is the
    // usual bound for one key.
    constexpr std::uint64_t kBlockBudget = 4ULL << 30;
    if (bytes > kBlockBudget)
        Report(ctx.host,
               MakeWarning(text::kStrWarnManyBlocks, {static_cast<unsigned long>(bytes >> 30)}));
}

} // namespace

bool EncryptSelection(JobContext& ctx, const FileList& selection, EncryptionSettings& s) {
    std::uint64_t bytes = 0;
    for (const FileListItem& item : selection)
        bytes += static_cast<std::uint32_t>(item.size);
    WarnOfCipherLimits(ctx, s, bytes);
    ctx.counters.files = static_cast<std::uint32_t>(selection.size());
    ctx.counters.filesLeft = static_cast<std::uint32_t>(selection.size());
    ctx.counters.bytesTotal = bytes;
    return s.outputMode == 0 ? EncryptPerFile(ctx, selection, s)
                             : EncryptToArchive(ctx, selection, s);
}

} // namespace vaultine
