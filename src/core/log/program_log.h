#pragma once
// The program log of the process: none until start-up opens it (settings are loaded first, since
// they name its file), and the lines meant for it until then. Every reported failure that is
// logged goes here.
#include <memory>
#include <string>
#include <vector>

namespace vaultine {

struct FileLog;

struct ProgramLogSlot {
    std::unique_ptr<FileLog> log;
    std::vector<std::string> pending;
};

// The one slot of the process.
ProgramLogSlot& ProgramLog();

} // namespace vaultine
