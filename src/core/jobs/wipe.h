#pragma once
// Wiping: a file's bytes are overwritten a set number of times (DES transform passes of its own
// content, optionally a last pass of zeros), each pass reaching the disk before the next; then the
// file is cut to zero length, its times are cleared, it is deleted, and the folders it leaves
// empty may be removed too. A symbolic link is removed as a link; its target is never touched.
//
// On journaling and copy-on-write file systems and on flash storage the old blocks may survive
// elsewhere; overwriting in place cannot guarantee that every copy is gone.
#include "core/config/settings.h"
#include "core/container/file_list.h"
#include "core/jobs/job.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

class Host;
struct WipeParams {
    std::uint32_t passes = 1;        // "Wipe Passes": overwrites in all (0 counts as 1)
    bool zeros = false;              // "Write Zeros at last Pass"
    std::uint32_t attributeSkip = 0; // "Attributes Wipe": 1 read-only, 2 hidden, 4 system
    bool keepFolders = false;        // "Wipe Subfolder": keep the folders left empty
    // A file with other names (hard links) keeps its data under them only if it is not wiped;
    // such files are refused unless this says to wipe them anyway.
    bool hardLinks = false;
};

// The wipe settings of any wizard's section.
template <class Section> WipeParams WipeParamsOf(const Section& s) {
    return {s.wipePasses, s.writeZerosAtLastPass != 0, s.attributesWipe, s.wipeSubfolder != 0,
            s.wipeHardLinks != 0};
}

// Wipes one file. True when the file is gone, or was left alone because its attributes say so;
// false when a failure (reported: logged, shown, left as the last-error number) or an abort
// request left it in place; the caller goes on with its next item either way. `counters` is given
// by the wipe job: the pass texts are then shown and the file's size is counted as done, also
// when the file is skipped or a failure stopped its wipe. An abort request is honoured before each
// pass and leaves the file in place.
bool WipeFile(Host& host, std::string_view path, const WipeParams& params,
              JobCounters* counters = nullptr);

// Wipes the inputs of a finished encryption or decryption ("Wipe On Success"): each gets the
// "Wiping" line at level 2 and, when it is left in place, a place in the job's list of items not
// wiped. True when every one is gone.
bool WipeOnSuccess(JobContext& ctx, const std::vector<std::string>& paths,
                   const WipeParams& params);

// The worker of a wipe job over the selection, in the order of its one output group. Asks before
// each item while "Confirm Wipe" is on (the question may switch it off). The job's counters move
// with each file. False after an abort (last-error number 2581), when an item to be asked about
// cannot be examined, or when any item was left in place (the job goes on with the others; they
// are listed in the job's outcome).
bool WipeJob(JobContext& ctx, const FileList& selection, WipeSettings& settings);

} // namespace vaultine
