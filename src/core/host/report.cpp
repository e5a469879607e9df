/*
 * Sorts a failure into warning, user abort or error, and only the last goes through the log policy
 * and the host's failure message. Lines for a program log that is not open yet are queued in
 * order.
 */
#include "core/host/report.h"

#include "core/host/host.h"
#include "core/io/last_error.h"
#include "core/log/file_log.h"
#include "core/log/program_log.h"

namespace vaultine {

bool Report(Host& host, const Failure& failure) {
    // A warning leaves the last-error number alone and its log policy unread.
    if (failure.severity == Severity::Warning) {
        host.AddWarningLine(failure.message);
        return true;
    }
    // An abort leaves its number for callers, but no message and no log line.
    if (IsUserAbort(failure)) {
        SetLastErrorNumber(failure.number);
        return false;
    }
    if (failure.policy == LogPolicy::Log)
        AddMsgToLog(host, ProgramLog().log.get(), failure.message);
    host.ShowFailure(failure.number, failure.operation + "()", failure.message);
    SetShownErrorNumber(failure.number);
    return false;
}

bool ReportFailure(Host& host, std::string_view operation, LogPolicy policy, int number,
                   std::initializer_list<text::FormatArg> details) {
    return Report(host, MakeFailure(operation, policy, number, details));
}

void AddProgramLogLine(Host& host, std::string_view line) {
    ProgramLogSlot& slot = ProgramLog();
    if (slot.log)
        AddMsgToLog(host, slot.log.get(), line);
    else
        slot.pending.emplace_back(line);
}

} // namespace vaultine
