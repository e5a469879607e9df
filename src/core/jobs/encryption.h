#pragma once
// Encrypting a selection, from the outside: the tool, the desktop program, the benchmarks and the
// tests hand the selection and the settings to one worker routine.
#include "core/config/settings.h"
#include "core/container/file_list.h"
#include "core/host/job_context.h"

namespace vaultine {

// The worker routine of an encryption job: the job's counters start from the selection, then
// every selected file goes into one container per input ("Output Mode" 0) or one container for
// all (1). The settings are the job's own copy: the questions may change "Mode Overwrite" and
// "Mode Replace" for the rest of the job.
bool EncryptSelection(JobContext& ctx, const FileList& selection, EncryptionSettings& s);

// The two routines behind it, one per "Output Mode" (0: a container per input, 1: one for all).
// With "Wipe On Success" an input is wiped only once the output holding it is complete, and no
// output of the job is ever wiped; what stays in place is listed in the job's outcome.
bool EncryptPerFile(JobContext& ctx, const FileList& selection, EncryptionSettings& s);
bool EncryptToArchive(JobContext& ctx, const FileList& selection, EncryptionSettings& s);

} // namespace vaultine
