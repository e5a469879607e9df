#include "core/host/job_context.h"

#include "core/host/host.h"
#include "core/log/file_log.h"
#include "core/text/format.h"
#include "core/text/string_ids.h"

namespace vaultine {

void JobContext::Status(std::string_view line, std::uint32_t level) const {
    host.AddStatusLine(line);
    if (loggingLevel >= level)
        AddMsgToLog(host, log, line);
}

void JobContext::Warn(std::string_view line) const {
    host.AddWarningLine(line);
    if (loggingLevel >= 1)
        AddMsgToLog(host, log, line);
}

void JobContext::ReplaceStatus(std::string_view line, std::uint32_t level) const {
    host.ReplaceStatusLine(line);
    if (loggingLevel >= level)
        AddMsgToLog(host, log, line);
}

void JobContext::ShowFilesLeft() const {
    host.SetRunText(RunText::FilesLeft,
                    text::FormatString(text::kStrFilesLeft,
                                       {static_cast<unsigned long>(counters.filesLeft.load())}));
}

} // namespace vaultine
