#include "core/host/abort_flag.h"

#include "core/io/last_error.h"

#include <atomic>
#include <utility>

namespace vaultine {

namespace {
// Lock-free so a signal handler may set it.
std::atomic<bool> abortRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The stop of the job the thread runs; none outside a job. The stub's build runs its one job on
// its one thread, and a thread_local with a destructor would link the thread library.
#ifdef VAULTINE_COMPACT
std::stop_token jobStop;
#else
thread_local std::stop_token jobStop;
#endif
} // namespace

bool AbortRequested() {
    return abortRequest.load(std::memory_order_relaxed) || jobStop.stop_requested();
}

void RequestAbort() {
    abortRequest.store(true, std::memory_order_relaxed);
}

void ClearAbortRequest() {
    abortRequest.store(false, std::memory_order_relaxed);
}

bool AbortSeen() {
    if (!AbortRequested())
        return false;
    SetLastErrorNumber(kUserAbort);
    return true;
}

StopScope::StopScope(std::stop_token token) : previous_(std::exchange(jobStop, std::move(token))) {}

StopScope::~StopScope() {
    jobStop = std::move(previous_);
}

} // namespace vaultine
