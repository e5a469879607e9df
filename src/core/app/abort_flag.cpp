/*
 * Keeps one process-wide flag that long operations poll; relaxed ordering is enough because no
 * other data is published through it.
 */
#include "core/app/abort_flag.h"

#include "core/app/last_error.h"

#include <atomic>

namespace vaultine {

namespace {
// Lock-free so a signal handler may set it.
std::atomic<bool> abortRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

bool AbortRequested() {
    return abortRequest.load(std::memory_order_relaxed);
}

void RequestAbort() {
    abortRequest.store(true, std::memory_order_relaxed);
}

void ClearAbortRequest() {
    abortRequest.store(false, std::memory_order_relaxed);
}

// Seeing the request doesn't clear it, so later checks also stop until ClearAbortRequest runs.
bool AbortSeen() {
    if (!AbortRequested())
        return false;
    SetLastErrorNumber(kUserAbort);
    return true;
}

} // namespace vaultine
