/*
 * Tells container kinds apart by probing seven bytes at a file's start and at a fixed
 * self-extracting offset, which differs between the two formats. The current format is tried
 * before the legacy one, so a file matching both counts as current. The path overloads open the
 * file just for the call, and one that cannot be opened comes out as unknown.
 */
#include "core/container/file_kind.h"

#include "core/container/entry_header.h"
#include "core/container/legacy_header.h"
#include "core/io/byte_order.h"
#include "core/io/fd_io.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vaultine {

namespace {

// Reads 7 bytes at `offset`: the length bytes, the sum byte and the first body bytes.
bool ReadProbe(int fd, std::uint64_t offset, std::uint8_t (&probe)[7]) {
    // A short read counts as a failure, so a file that ends before offset + 7 simply does not
    // match.
    return ::pread(fd, probe, sizeof probe, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(sizeof probe);
}

bool HasMagicAt(int fd, std::uint64_t offset) {
    std::uint8_t probe[7];
    if (!ReadProbe(fd, offset, probe))
        return false;
    // Two length bytes and the sum byte come first here, while a legacy marker already starts at
    // probe + 2.
    const std::uint32_t magic = detail::LoadLe32(probe + 3);
    return magic == kEntryMagic;
}

int LegacyMarkerAt(int fd, std::uint64_t offset) {
    std::uint8_t probe[7];
    if (!ReadProbe(fd, offset, probe))
        return 0;
    for (int i = 0; i < 4; ++i)
        if (std::memcmp(probe + 2, kLegacyMarkers[i], 5) == 0)
            return 1 << i;
    return 0;
}

UniqueFd OpenForProbe(std::string_view path) {
    return UniqueFd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
}

} // namespace

int GetArcFileKind(int fd) {
    if (HasMagicAt(fd, 0))
        return kKindPlain;
    if (HasMagicAt(fd, kSfxStubSize))
        return kKindSfx;
    return kKindUnknown;
}

int GetArcFileKind(std::string_view path) {
    UniqueFd fd = OpenForProbe(path);
    return fd ? GetArcFileKind(fd.get()) : kKindUnknown;
}

int GetLegacyKind(int fd) {
    if (int marker = LegacyMarkerAt(fd, 0))
        return marker;
    if (int marker = LegacyMarkerAt(fd, kLegacySfxOffset))
        return marker + 16;
    return 0;
}

int GetLegacyKind(std::string_view path) {
    UniqueFd fd = OpenForProbe(path);
    return fd ? GetLegacyKind(fd.get()) : 0;
}

ContainerKind ClassifyContainer(int fd) {
    switch (GetArcFileKind(fd)) {
    case kKindPlain:
        return {kKindPlain, 0};
    case kKindSfx:
        return {kKindSfx, kSfxStubSize};
    default:
        break;
    }
    int legacy = GetLegacyKind(fd);
    if (legacy == 0)
        return {kKindUnknown, 0};
    // A marker at the start gives at most 8, one at the later position at least 17: "-DE2-" yields
    // 2 and offset 0, or 18 and offset 20220.
    return {kKindLegacy, legacy > 8 ? kLegacySfxOffset : 0};
}

ContainerKind ClassifyContainer(std::string_view path) {
    UniqueFd fd = OpenForProbe(path);
    return fd ? ClassifyContainer(fd.get()) : ContainerKind{};
}

} // namespace vaultine
