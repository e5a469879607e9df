#pragma once
// Wiping: a file's bytes are overwritten a set number of times (DES transform passes of its own
// content, optionally a last pass of zeros), each pass reaching the disk before the next; then the
// file is cut to zero length, its times are cleared, it is deleted, and the folders it leaves
// empty may be removed too. A symbolic link is removed as a link; its target is never touched.
//
// On journaling and copy-on-write file systems and on flash storage the old blocks may survive
// elsewhere; overwriting in place cannot guarantee that every copy is gone.
#include "core/config/settings.h"
#include "core/ops/file_list.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace vaultine {

class Host;

// The figures of a wipe job, written by its worker and read by the run page's timer.
struct WipeProgress {
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<std::uint32_t> filesLeft{0};
};

struct WipeParams {
    std::uint32_t passes = 1;        // "Wipe Passes": overwrites in all (0 counts as 1)
    bool zeros = false;              // "Write Zeros at last Pass"
    std::uint32_t attributeSkip = 0; // "Attributes Wipe": 1 read-only, 2 hidden, 4 system
    bool keepFolders = false;        // "Wipe Subfolder": keep the folders left empty
};

// The wipe settings of any wizard's section.
template <class Section> WipeParams WipeParamsOf(const Section& s) {
    return {s.wipePasses, s.writeZerosAtLastPass != 0, s.attributesWipe, s.wipeSubfolder != 0};
}

// Wipes one file. Returns true in every case: a failure is reported (logged, shown, left as the
// last-error number) and the caller goes on with its next item. `progress` is given by the wipe
// job: the pass texts are then shown and the file's size is counted as done, also when the file
// is skipped or a failure stopped its wipe. An abort request is honoured before each pass and
// leaves the file in place.
bool WipeFile(Host& host, std::string_view path, const WipeParams& params,
              WipeProgress* progress = nullptr);

// The worker of a wipe job over the selection, in the order of its one output group. Asks before
// each item while "Confirm Wipe" is on (the question may switch it off). False after an abort
// (last-error number 2581) or when an item to be asked about cannot be examined.
bool WipeJob(Host& host, const FileList& selection, WipeSettings& settings, WipeProgress& progress);

} // namespace vaultine
