#pragma once
// Runs the engine's job routines directly on a test host, with a selection built from paths.
#include "core/config/app_state.h"
#include "core/container/file_list.h"
#include "core/io/hex_text.h"
#include "core/jobs/job.h"
#include "support/recording_host.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vaultine::testing {

struct JobFixture {
    RecordingHost host;
    JobCounters counters;
    std::vector<std::string> created;
    JobContext ctx{host, counters};

    JobFixture() {
        ctx.loggingLevel = 2;
        ctx.createdOutputs = &created;
    }
    void SetKey(const std::string& keyHex, const std::string& ivHex = "0123456789ABCDEF") {
        ctx.key = SecretBytes::FromHex(keyHex, kMaxKeyBytes);
        HexToBytes(ivHex, ctx.iv);
    }
    // A selection of existing paths, in the order given, and the job's counters for it.
    FileList Select(const std::vector<std::string>& paths, bool sorted = false) {
        FileList list;
        std::uint64_t bytes = 0;
        for (const std::string& p : paths)
            if (FileListItem* item = AddFileListItem(p, list, sorted))
                bytes += static_cast<std::uint32_t>(item->size);
        counters.files = static_cast<std::uint32_t>(list.size());
        counters.filesLeft = counters.files.load();
        counters.bytesTotal = bytes;
        counters.bytesDone = 0;
        return list;
    }
    // Whether the job showed `line` as one of its status lines.
    bool HasLine(const std::string& line) const {
        return std::find(host.statusLines.begin(), host.statusLines.end(), line) !=
               host.statusLines.end();
    }
};

} // namespace vaultine::testing
