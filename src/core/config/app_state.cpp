#include "core/config/app_state.h"

#include "core/config/key_set.h"
#include "core/log/file_log.h"
#include "core/log/program_log.h"

namespace vaultine {

AppState::AppState() : programLog(ProgramLog().log), pendingLogLines(ProgramLog().pending) {
    // A fresh state starts without a program log, as the process does.
    programLog.reset();
    pendingLogLines.clear();
}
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
