#pragma once
// Hands a finished message to a sendmail-compatible program: the program is started directly
// with the arguments "-t -i" (recipients from the headers, a lone dot is no end), never through a
// shell, and the message goes to its standard input. Its exit status and what it wrote to its
// standard error become the failure.
#include "core/io/failure.h"

#include <string>
#include <string_view>

namespace vaultine {

// The default mail program: the first "sendmail" on PATH, else "/usr/sbin/sendmail".
std::string FindMailProgram();

// The program a setting names, as it would be started: a name without "/" is looked up on PATH.
// Empty when it cannot be found or is not executable.
std::string ResolveMailProgram(std::string_view program);

// Whether mail can be sent with that program.
inline bool MailProgramAvailable(std::string_view program) {
    return !ResolveMailProgram(program).empty();
}

// Runs `program -t -i` with `message` on its standard input and waits for it. Failures (for
// `operation`): the program cannot be started (7757), is killed by a signal (7758), or ends with
// a status other than 0 (2039 with the status, followed by what it wrote to its standard error).
Status SendMailMessage(std::string_view operation, std::string_view program,
                       std::string_view message);

} // namespace vaultine
