#pragma once
// Every step from an entry's stored name to the path it is written to, in the order they are
// taken: the stored name is made native (container/entry_names: '\' to '/', Windows-1252 or
// UTF-8, drives and network prefixes dropped, in the Windows build made legal there); the restore
// mode ("Create Folder") gives its kept part, as an offset into the native name, from all chosen
// names together; the kept part is joined with the output folder and must stay below it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vaultine {

// "Create Folder" choices of the decryption settings; branches read the stored number with CodeAs.
enum RestoreMode : std::uint32_t {
    kRestoreMinimal = 0,
    kRestoreMaximal = 1,
    kRestoreNone = 2,
    kRestoreComplete = 3,
};

// Computes the kept-part offsets of all names together (the minimal rule looks at every name).
using RestoreRule =
    std::function<void(std::span<const std::string_view> names, std::span<std::int32_t> offsets)>;

// The offset rule for native '/' paths: minimal keeps what follows the names' longest common
// folder (maximal when they share nothing), maximal drops the leading '/' (a "//" prefix counts
// two; legacy containers keep the whole name), none keeps the file name, complete keeps all.
// Other modes leave the offsets as they are.
RestoreRule NativeRestoreRule(std::uint32_t mode, bool legacy);

// The restore rule for stored names: they are made native first.
RestoreRule StoredNameRestoreRule(std::uint32_t restoreMode, bool legacy);

// The output path of an entry: the output folder joined with the native name's kept part (from
// `offset`). Nothing when the kept part is empty, ends in a separator, holds a zero byte, has a
// part longer than a file system takes (Windows refuses one itself) or makes too long a path
// (`why` is then kStrNotRestoredName), or would leave the output folder (kStrNotRestoredOutside);
// an absolute kept part stays where it is only in complete mode (`allowAbsolute`).
std::optional<std::string> RestoredPath(std::string_view outputFolder, std::string_view nativeName,
                                        std::int32_t offset, bool allowAbsolute,
                                        int* why = nullptr);

// The kept parts of chosen names without a list of them. The restore rules give each name its
// kept part from the name alone, except the minimal one, which keeps what follows the folder all
// chosen names share: what the first of them shares with the one that shares least with it. With
// those two beside it, the rule gives a name the kept part it gives it among all the names.
class KeptParts {
  public:
    // A chosen name, in any order, before the first Of.
    void See(std::string_view stored);
    // The kept part of a chosen name under `rule`.
    std::int32_t Of(const RestoreRule& rule, std::string_view stored) const;

  private:
    static std::string NativeFolder(std::string_view stored);

    bool seen_ = false;
    std::string first_, witness_, firstFolder_;
    std::size_t shared_ = 0; // characters of firstFolder_ every chosen name's folder begins with
};

// One entry's name through every step once its kept part is known: its native name, whether the
// Windows build made it legal (a warning names both), and its output path or, without one, the
// line that says why.
struct RestoredName {
    std::string native;
    bool madeLegal = false;
    std::optional<std::string> path;
    int why = 0;
};
RestoredName RestoreEntryName(std::string_view stored, std::string_view outputFolder,
                              std::int32_t keptOffset, std::uint32_t restoreMode);

} // namespace vaultine
