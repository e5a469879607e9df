#pragma once
// Encrypting a selection, from the outside: the tool, the desktop program, the benchmarks and the
// tests hand the selection and the settings to one worker routine.
#include "core/config/settings.h"
#include "core/ops/file_list.h"
#include "core/ops/job.h"

namespace vaultine {

// The worker routine of an encryption job: the job's counters start from the selection, then
// every selected file goes into one container per input ("Output Mode" 0) or one container for
// all (1). The settings are the job's own copy: the questions may change "Mode Overwrite" and
// "Mode Replace" for the rest of the job.
bool EncryptSelection(JobContext& ctx, const FileList& selection, EncryptionSettings& s);

} // namespace vaultine
