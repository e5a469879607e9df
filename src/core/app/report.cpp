#include "core/app/report.h"

#include "core/app/app_state.h"
#include "core/app/host.h"
#include "core/app/last_error.h"
#include "core/log/file_log.h"
#include "core/text/string_table.h"

#include <vector>

namespace vaultine {

std::string FormatFailure(std::string_view operation, int number,
                          std::initializer_list<text::FormatArg> details) {
    std::string_view format = text::LoadString(number);
    if (!format.starts_with("%s"))
        return text::FormatText(format, details);
    std::string name = std::string(operation) + "()";
    std::vector<text::FormatArg> args;
    args.reserve(details.size() + 1);
    args.emplace_back(name);
    args.insert(args.end(), details.begin(), details.end());
    return text::FormatText(format, args);
}

bool ReportFailure(Host& host, std::string_view operation, LogPolicy policy, int number,
                   std::initializer_list<text::FormatArg> details) {
    std::string message = FormatFailure(operation, number, details);
    if (policy == LogPolicy::Log)
        AddMsgToLog(host, App().programLog.get(), message);
    host.ShowError(std::string(operation) + "()", message);
    SetLastErrorNumber(number);
    return false;
}

void AddProgramLogLine(Host& host, AppState& app, std::string_view line) {
    if (app.programLog)
        AddMsgToLog(host, app.programLog.get(), line);
    else
        app.pendingLogLines.emplace_back(line);
}

} // namespace vaultine
