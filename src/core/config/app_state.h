#pragma once
// The process-wide values every part of the program reads: paths, flags, the default and
// current settings, the open program log. One instance per process; tests reset it.
#include "core/config/filter_set.h"
#include "core/config/settings.h"
#include "core/config/update_record.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vaultine {

struct FileLog;

// Which wizard, settings dialog or form is open.
enum class WizardKind : std::int16_t {
    Encrypt = 0,
    Decrypt = 1,
    Wipe = 2,
    Mail = 4,
    InfoForm = 7,
};

struct AppState {
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    std::string programPath; // full path of the program's own file
    std::string startFolder; // the process's current folder at start-up
    std::string tempFolder;  // the temporary-files folder, with its trailing separator
    std::string
        programIcon; // the program's icon (SVG) for the desktop entry; set by the desktop program

    bool mailAvailable = false;
    bool internetAvailable = false;
    UpdateRecord update; // what the update index told in this run

    bool firstRun = false; // this start created the per-user settings
    bool loggedIn = false; // the login password was entered in this run
    std::string loginKey;  // 64 hex digits once logged in; a secret, cleared on reset

    int pageSliderStart = -1; // -1 unless given with -p on the command line, else 0..10
    WizardKind wizardKind = WizardKind::Encrypt;

    Settings defaults; // computed once at start-up, then read-only
    Settings current;  // what every operation reads

    // The filters of the Add Items dialog: the current set (from the stored settings, and what the
    // dialog leaves when it closes), the working set its filter pages edit and every test of the
    // dialog uses, and the applied set, the working set as it stood at the last "A&pply".
    FilterSet currentFilter;
    FilterSet workingFilter;
    FilterSet appliedFilter;

    // The process's program log slot (log/program_log.h), here where start-up and the windows
    // look for it: none until start-up opens it.
    std::unique_ptr<FileLog>& programLog;
    // Lines for the program log from before it opened; opening it writes them.
    std::vector<std::string>& pendingLogLines;
};

// The one instance of the process.
AppState& App();

// Replaces the instance with a fresh one (closing nothing on disk); for tests and start-up.
void ResetAppState();

} // namespace vaultine
