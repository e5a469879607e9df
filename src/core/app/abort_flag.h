#pragma once
// The process-wide abort request that long operations poll: set by the user interface (or by
// Ctrl+C in the command-line tool), read by the job's worker once per buffer or item.
namespace vaultine {

bool AbortRequested();
void RequestAbort();
void ClearAbortRequest();

} // namespace vaultine
