/*
 * Turns a Failure into its visible effects: a program log line if its policy asks for one, an
 * error shown through the host, and the last-error number.
 */
#include "core/app/report.h"

#include "core/app/app_state.h"
#include "core/app/host.h"
#include "core/app/last_error.h"
#include "core/log/file_log.h"

namespace vaultine {

bool Report(Host& host, const Failure& failure) {
    if (failure.policy == LogPolicy::Log)
        AddMsgToLog(host, App().programLog.get(), failure.message);
    host.ShowError(failure.operation + "()", failure.message);
    // Set after logging and showing, so the failure's own number stands whatever those calls leave
    // there.
    SetLastErrorNumber(failure.number);
    return false;
}

bool ReportFailure(Host& host, std::string_view operation, LogPolicy policy, int number,
                   std::initializer_list<text::FormatArg> details) {
    return Report(host, MakeFailure(operation, policy, number, details));
}

void AddProgramLogLine(Host& host, AppState& app, std::string_view line) {
    if (app.programLog)
        AddMsgToLog(host, app.programLog.get(), line);
    else
        app.pendingLogLines.emplace_back(line);
}

} // namespace vaultine
