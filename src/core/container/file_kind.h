#pragma once
// Telling the kinds of container apart by their first bytes.
#include <cstdint>
#include <string_view>

namespace vaultine {

// Where the entries of a self-extracting container begin: the stub's fixed size.
inline constexpr std::uint64_t kSfxStubSize = 169472;
// Where the entries of a legacy self-extracting file begin.
inline constexpr std::uint64_t kLegacySfxOffset = 20220;

// 1 plain container, 2 self-extracting container, 0 neither.
int GetArcFileKind(std::string_view path);
int GetArcFileKind(int fd);

// Legacy markers found: 1 "-DES-", 2 "-DE2-", 4 "-DE3-", 8 "-SRT-", plus 16 when found at the
// self-extracting position; 0 when not a legacy file.
int GetLegacyKind(std::string_view path);
int GetLegacyKind(int fd);

// The kind of a file (1, 2, 3 or 0) and where its entries begin.
struct ContainerKind {
    int kind = 0;
    std::uint64_t offset = 0;
};
// The kind read from an open file (by position, so its offset is left alone) or from a path.
ContainerKind ClassifyContainer(int fd);
ContainerKind ClassifyContainer(std::string_view path);

} // namespace vaultine
