#pragma once
// Whether the key of a job that adds to a container opens the entries already in it: a container
// whose entries need two keys opens for no one key, so adding under another key is asked first.
#include "core/container/file_kind.h"

#include <cstdint>

namespace vaultine {

struct JobContext;

enum class KeyFit {
    Opens,
    DoesNotOpen,
    NothingToTry, // no entry of that type with data and a check value
    Failed,       // the container could not be read; reported
};

// Deciphers (and decompresses) the smallest entry with data of `encryptionType` in the open
// container, whose entries begin as `kind` says, and checks it; nothing is written. The read
// position is left anywhere.
KeyFit TryKeyOnEntries(JobContext& ctx, int container, const ContainerKind& kind,
                       std::uint32_t encryptionType);

} // namespace vaultine
