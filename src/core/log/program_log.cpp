/*
 * Holds the process's one slot, built on the first call.
 */
#include "core/log/program_log.h"

#include "core/log/file_log.h"

namespace vaultine {

ProgramLogSlot& ProgramLog() {
    static ProgramLogSlot slot;
    return slot;
}

} // namespace vaultine
