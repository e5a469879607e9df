/*
 * Owns the process's one AppState; a reset swaps the whole object, so references taken earlier
 * from App() then dangle.
 */
#include "core/app/app_state.h"

#include "core/crypto/key_set.h"
#include "core/log/file_log.h"

namespace vaultine {

AppState::AppState() = default;
AppState::~AppState() {
    ClearSecret(loginKey);
}

namespace {
std::unique_ptr<AppState> instance = std::make_unique<AppState>();
}

AppState& App() {
    return *instance;
}

void ResetAppState() {
    instance = std::make_unique<AppState>();
}

} // namespace vaultine
