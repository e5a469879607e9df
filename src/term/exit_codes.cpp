/*
 * Maps the error number left by a failed command to an exit code in one switch.
 */
#include "term/exit_codes.h"

#include "core/io/last_error.h"
#include "core/text/string_ids.h"

namespace vaultine::cli {

int ExitForFailure(int lastError) {
    switch (lastError) {
    case kUserAbort:
        return kExitAborted;
    // Bad data gets its own code so that a script can tell it from the general failure given to
    // unlisted numbers.
    case text::kErrCrc:
    case text::kErrHeaderSum:
    case text::kErrInconsistentHeader:
    case text::kErrMalformedStream:
    case text::kErrGzread:
    case text::kErrInflatesPastSize:
    case text::kErrLongerThanStated:
    case text::kErrReadFile:
    case text::kErrFileEndsEarly: // a container that ends inside an entry
        return kExitBadData;
    default:
        return kExitFailed;
    }
}

} // namespace vaultine::cli
