// "settings export" and "settings import": the stored settings to and from a registry file, so
// they move between machines from a terminal as they do from the registry dialog.
#include "cli/commands.h"

#include "core/config/registry_export.h"

namespace vaultine::cli {

int ExportSettings(const CommonOptions& common, const std::string& file, bool all) {
    TerminalHost host;
    host.verbose = common.verbose;
    return ExportRegistry(host, file, !all) ? kExitOk : kExitFailed;
}

int ImportSettings(const CommonOptions& common, const std::string& file) {
    TerminalHost host;
    host.verbose = common.verbose;
    ImportResult result;
    // A file that held nothing of this program's is refused by the engine, so success always
    // means values went in.
    return ImportRegistry(host, file, &result) && result.values ? kExitOk : kExitFailed;
}

} // namespace vaultine::cli
