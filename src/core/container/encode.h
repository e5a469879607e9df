#pragma once
// Encoding: the selected files into containers, one per input or one for all, optionally
// self-extracting, adding to or replacing entries of an existing container. Every stage of an
// entry (compress, encipher, store) runs in one pass in memory; the container is built in a
// temporary file beside its target and renamed onto it only when complete.
#include "core/config/settings.h"
#include "core/container/entry_header.h"
#include "core/container/file_list.h"
#include "core/container/output_groups.h"
#include "core/host/job_context.h"

#include <string>
#include <string_view>
#include <vector>

namespace vaultine {

// The output path of a group: its name, with the extension of a program of the stub's system
// added for a self-extracting output ("Convert to SFX") unless the name already ends in it (any
// case): ".exe" for Windows, ".run" for Linux, where a self-extracting file is usually named so
// and ".exe" would suggest a program the system cannot run.
std::string OutputPathOf(std::string_view groupName, const EncryptionSettings& s);

// Writes one container from one output group, holding a lock that makes other runs writing the
// same container wait. The entries' data is made on ctx.threads threads (0: one per core) and
// written in the group's order, so the bytes do not depend on the number of threads. `stored`
// receives the inputs whose entries the finished container holds (the ones "Wipe On Success" may
// wipe); inputs that are the output itself, links to folders or nowhere, pipes, devices and sockets
// are passed over with a warning line.
bool encode(JobContext& ctx, std::string_view outputPath, const OutputGroup& group,
            EncryptionSettings& s, std::vector<std::string>* stored = nullptr);

// Copies one entry of an old container unchanged; `oldContainer` is positioned at its data.
bool copy(JobContext& ctx, int oldContainer, int newContainer, const EntryHeader& header);

} // namespace vaultine
