#pragma once
// Entries of one container decoded on a pool while the job's thread reads the next headers (not in
// the self-extracting stub, which runs one thread and decodes in place).
#include "core/config/settings.h"
#include "core/container/decode.h"
#include "core/container/entry_header.h"
#include "core/host/job_context.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace vaultine {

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

} // namespace vaultine
