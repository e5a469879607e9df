#pragma once
// The one way an operation reports a failure: the numbered message filled with the operation's
// name ("encode()") and its details, appended to the program log when that log is open and the
// message is one that is logged, shown through the host with the same name as caption, and left
// as the last-error number. Returns false so callers can `return ReportFailure(...)`.
#include "core/io/failure.h"
#include "core/text/format.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vaultine {

class Host;

// Reports a failure handed back by a helper or parser. Returns false; a warning only adds its
// warning line (Host::AddWarningLine, logged at every level but "Nothing") and returns true, as
// the operation goes on.
bool Report(Host& host, const Failure& failure);

// Reports the failure of `status`, if any; returns whether it succeeded.
inline bool Reported(Host& host, const Status& status) {
    return status ? true : Report(host, status.failure());
}
// The value of `result`, or nothing after reporting its failure.
template <class T>
requires(!std::is_void_v<T>) std::optional<T> Reported(Host& host, Result<T>&& result) {
    if (!result)
        return Report(host, result.failure()), std::nullopt;
    return std::move(*result);
}

// Makes and reports a failure in one step, where it is met at the edge.
bool ReportFailure(Host& host, std::string_view operation, LogPolicy policy, int number,
                   std::initializer_list<text::FormatArg> details = {});

// Appends a line to the program log without showing it. Until the log is open (settings are
// loaded first, since they name the log file) the line waits and is written when it opens.
void AddProgramLogLine(Host& host, std::string_view line);

} // namespace vaultine
