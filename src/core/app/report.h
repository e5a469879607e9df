#pragma once
// The one way an operation reports a failure: the numbered message filled with the operation's
// name ("encode()") and its details, appended to the program log when that log is open and the
// message is one that is logged, shown through the host with the same name as caption, and left
// as the last-error number. Returns false so callers can `return ReportFailure(...)`.
#include "core/text/format.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace vaultine {

class Host;
struct AppState;

enum class LogPolicy { Log, ShowOnly };

// The message text exactly as it would be shown: the operation's name with "()" fills the first
// placeholder of texts that begin with "%s", the details fill the rest.
std::string FormatFailure(std::string_view operation, int number,
                          std::initializer_list<text::FormatArg> details);

bool ReportFailure(Host& host, std::string_view operation, LogPolicy policy, int number,
                   std::initializer_list<text::FormatArg> details = {});

// Appends a line to the program log without showing it. Until the log is open (settings are
// loaded first, since they name the log file) the line waits and is written when it opens.
void AddProgramLogLine(Host& host, AppState& app, std::string_view line);

} // namespace vaultine
