#pragma once
// Entries of one container decoded on a pool while the job's thread reads the next headers. The
// self-extracting stub runs one thread: its queue has the same face, takes no entry, and every
// entry is decoded in place in the container's order.
#include "core/config/settings.h"
#include "core/container/decode.h"
#include "core/container/entry_header.h"
#include "core/host/job_context.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace vaultine {

#ifndef VAULTINE_COMPACT
// The threads that decode a container's entries: the job's figure or one per core, at most 16
// (as for encoding: more only add memory on this class of machine). Fewer than two take no queue.
unsigned ExtractThreads(const JobContext& ctx);

class ExtractQueue {
  public:
    ExtractQueue(JobContext& ctx, const DecryptionSettings& s, unsigned threads,
                 off_t containerSize, DecodeJobState* shared);
    ~ExtractQueue();

    // Whether the entry may go to the pool: of known types, and no entry in flight goes to the
    // same file. Add decides the rest.
    bool Takes(const EntryHeader& h, const std::string& outputPath) const;

    // Reads the entry's data (the container at it) and hands it to the pool; `then` runs after
    // the entry is finished, with its outcome. False after a failure that was reported, or when
    // the entry must be extracted in place after all (`inPlace` set, nothing read): its file
    // exists, or its folder walk meets something to report, which extract reports.
    bool Add(int container, off_t at, const EntryHeader& h, const std::string& outputPath,
             std::function<bool(EntryOutcome)> then, bool& inPlace);

    // Finishes every entry in flight, in the container's order.
    bool Flush();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};
#else
inline unsigned ExtractThreads(const JobContext&) {
    return 1;
}

class ExtractQueue {
  public:
    ExtractQueue(JobContext&, const DecryptionSettings&, unsigned, off_t, DecodeJobState*) {}
    bool Takes(const EntryHeader&, const std::string&) const { return false; }
    bool Add(int, off_t, const EntryHeader&, const std::string&, std::function<bool(EntryOutcome)>,
             bool& inPlace) {
        inPlace = true;
        return false;
    }
    bool Flush() { return true; }
};
#endif

} // namespace vaultine
