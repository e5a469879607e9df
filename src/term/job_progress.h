#pragma once
// Runs a job on its worker while the terminal shows one progress line that updates in place.
#include "core/jobs/job.h"
#include "term/terminal_host.h"

namespace vaultine::cli {

// Waits for the job, drawing the progress line on a terminal unless `quiet`; true on success.
bool RunJob(TerminalHost& host, JobRun& run, bool quiet, JobRun::Routine routine);

} // namespace vaultine::cli
