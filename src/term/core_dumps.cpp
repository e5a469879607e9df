/*
 * Lowers both the soft and the hard core-file limit to zero; on Windows it does nothing.
 */
#include "term/core_dumps.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace vaultine::cli {

void ForbidCoreDumps() {
#ifndef _WIN32
    const struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
#endif
}

} // namespace vaultine::cli
