#pragma once
// The start-up and shutdown steps that need no window, in the order the program runs them.
// The desktop program calls them between its own window steps; the tests call them directly.
#include "core/log/file_log.h"

#include <string>
#include <string_view>

namespace vaultine {

struct AppState;
class Host;

inline constexpr const char* kProgramName = "Vaultine";
inline constexpr const char* kProgramVersion = "1.0";
inline constexpr long kProgramBuild = 5;

// "Vaultine, Version: 1.0.0005"
std::string VersionLine();

// Clears the update record, reads the command line, notes the program path and the start folder
// and computes the default settings (which the current settings start from). Fails when the
// program path or the start folder cannot be had.
bool PrepareApplication(AppState& app, std::string_view commandLine);

// Opens the program log on the current "LogFile" with its working copy in the encryption
// "Temporary Folder", and writes the start and version lines, then the lines that waited for it.
bool OpenProgramLog(Host& host, AppState& app);

// Writes the stop line, merges the program log onto "LogFile" and, when "Limit LogFile Size" is
// on, cuts it to "Maximal LogFile Size". Never fails the shutdown.
void CloseProgramLog(Host& host, AppState& app, const StoreMergedName& store = {});

} // namespace vaultine
