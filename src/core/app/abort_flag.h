#pragma once
// The process-wide abort request that long operations poll: set by the user interface (or by
// Ctrl+C in the command-line tool), read by the job's worker once per buffer or item.
namespace vaultine {

bool AbortRequested();
void RequestAbort();
void ClearAbortRequest();

// The check long operations make at each step: true, with the last-error number 2581 and no
// message, when the abort request is set.
bool AbortSeen();

} // namespace vaultine
