/*
 * Holds one error number and a mark that it was already shown, shared by all threads through two
 * atomics; each setter writes the mark first, then the number.
 */
#include "core/io/last_error.h"

namespace vaultine {

namespace {
std::atomic<int> lastErrorNumber{0};
std::atomic<bool> lastErrorShown{false};
} // namespace

int GetLastErrorNumber() {
    return lastErrorNumber.load(std::memory_order_acquire);
}

void SetLastErrorNumber(int number) {
    lastErrorShown.store(false, std::memory_order_relaxed);
    lastErrorNumber.store(number, std::memory_order_release);
}

void SetShownErrorNumber(int number) {
    lastErrorShown.store(number != 0, std::memory_order_relaxed);
    lastErrorNumber.store(number, std::memory_order_release);
}

bool LastErrorShown() {
    // Number 0 stands for success and so never counts as shown.
    return lastErrorShown.load(std::memory_order_acquire) && GetLastErrorNumber() != 0;
}

} // namespace vaultine
