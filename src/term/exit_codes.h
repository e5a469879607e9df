#pragma once
// The exit codes of the tool and of the self-extracting stubs, which take the same options and
// must say the same about the same container.
namespace vaultine::cli {

enum Exit : int {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitBadData = 3,    // wrong key or corrupted data
    kExitIncomplete = 4, // some chosen entries not restored, or inputs not encrypted
    kExitAborted = 130,
};

// The exit code of a failed command from the last-error number its failure left.
int ExitForFailure(int lastError);

} // namespace vaultine::cli
