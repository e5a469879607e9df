#include "core/io/last_error.h"

namespace vaultine {

namespace {
std::atomic<int> lastErrorNumber{0};
}

int GetLastErrorNumber() {
    return lastErrorNumber.load(std::memory_order_acquire);
}

void SetLastErrorNumber(int number) {
    lastErrorNumber.store(number, std::memory_order_release);
}

} // namespace vaultine
