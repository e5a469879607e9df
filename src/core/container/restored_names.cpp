/*
 * Works out which part of each entry name is kept and turns that part into an output path.
 * ApplyNativeRule computes the offsets, and StoredNameRestoreRule puts the conversion to native
 * names in front of it. RestoreEntryName takes such an offset and lets RestoredPath cut, join and
 * check the result. KeptParts gets the same offsets without a list, provided See has had every
 * chosen name before Of is asked. Offsets count bytes of the native name, not of the stored one.
 */
#include "core/container/restored_names.h"

#include "core/config/setting_codes.h"
#include "core/container/entry_names.h"
#include "core/io/paths.h"
#include "core/text/string_ids.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace vaultine {

namespace {

// The folder a name lies in, without its last separator: "a/b" for "a/b/x.txt".
std::string_view FolderPart(std::string_view name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

// The "//" test comes first, so that prefix counts two in legacy containers as well; `legacy`
// matters only for a single leading '/'.
std::int32_t MaximalOffset(std::string_view name, bool legacy) {
    if (name.starts_with("//"))
        return 2;
    return name.starts_with('/') && !legacy ? 1 : 0;
}

// `names` and `offsets` run in parallel and must have the same length.
void ApplyNativeRule(RestoreMode mode, bool legacy, std::span<const std::string_view> names,
                     std::span<std::int32_t> offsets) {
    switch (mode) {
    case kRestoreMinimal: {
        if (names.empty())
            return;
        // The comparison goes by characters and may stop inside a folder name: "a/bc" and "a/bd"
        // leave "a/b". The cut at the separator further down makes that offset 2, so "bc" and "bd"
        // stay whole.
        std::string_view common = FolderPart(names[0]);
        for (std::string_view name : names.subspan(1)) {
            std::string_view folder = FolderPart(name);
            std::size_t i = 0;
            while (i < common.size() && i < folder.size() && common[i] == folder[i])
                ++i;
            common = common.substr(0, i);
        }
        // This also covers a file at the root: "/x.txt" has an empty folder, and the maximal rule
        // gives it 1, or 0 in a legacy container.
        if (common.empty())
            return ApplyNativeRule(kRestoreMaximal, legacy, names, offsets);
        // The common part is cut back to its last separator, so the last common folder is kept:
        // a single "a/b/x.txt" restores as "b/x.txt".
        std::size_t slash = common.rfind('/');
        // A common part without a separator, such as "a", gives 0 and so is kept itself; "/a/x"
        // and "/b/y" share "/" and get 1.
        std::int32_t offset = slash == std::string_view::npos ? 0 : static_cast<int>(slash + 1);
        for (std::int32_t& o : offsets)
            o = offset;
        return;
    }
    case kRestoreMaximal:
        for (std::size_t i = 0; i < names.size(); ++i)
            offsets[i] = MaximalOffset(names[i], legacy);
        return;
    case kRestoreNone:
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::size_t slash = names[i].rfind('/');
            // A name that ends in '/' gets its full length, which leaves an empty kept part that
            // RestoredPath refuses.
            offsets[i] = slash == std::string_view::npos ? 0 : static_cast<std::int32_t>(slash + 1);
        }
        return;
    case kRestoreComplete:
        for (std::int32_t& o : offsets)
            o = 0;
        return;
    default:
        return;
    }
}

} // namespace

RestoreRule NativeRestoreRule(std::uint32_t mode, bool legacy) {
    return [mode = CodeAs<RestoreMode>(mode), legacy](std::span<const std::string_view> names,
                                                      std::span<std::int32_t> offsets) {
        ApplyNativeRule(mode, legacy, names, offsets);
    };
}

RestoreRule StoredNameRestoreRule(std::uint32_t restoreMode, bool legacy) {
    RestoreRule native = NativeRestoreRule(restoreMode, legacy);
    return [native](std::span<const std::string_view> names, std::span<std::int32_t> offsets) {
        // Only the names that change are copied (a deque keeps them where they were made).
        std::deque<std::string> converted;
        std::vector<std::string_view> views;
        views.reserve(names.size());
        for (std::string_view n : names)
            views.push_back(IsNativeAsStored(n)
                                ? n
                                : std::string_view(converted.emplace_back(NativeEntryName(n))));
        native(views, offsets);
    };
}

std::optional<std::string> RestoredPath(std::string_view outputFolder, std::string_view nativeName,
                                        std::int32_t offset, bool allowAbsolute, int* why) {
    // The reason for whichever check fails next; it changes as the checks move on from the name's
    // form to its place, and reaches the caller only when there is no path.
    int line = text::kStrNotRestoredName;
    std::optional<std::string> path = [&]() -> std::optional<std::string> {
        // The sign is tested before the cast, which would turn a negative offset into a huge one.
        // An offset equal to the size passes here and is refused below as an empty part.
        if (offset < 0 || static_cast<std::size_t>(offset) > nativeName.size())
            return std::nullopt;
        std::string_view kept = nativeName.substr(static_cast<std::size_t>(offset));
        // Offsets can leave a leading '/' behind: a legacy "/a/b" with offset 0 is joined as
        // "a/b".
        while (!allowAbsolute && kept.starts_with('/'))
            kept.remove_prefix(1);
        if (kept.empty() || kept.ends_with('/') || kept.find('\0') != std::string_view::npos)
            return std::nullopt;
#ifndef _WIN32 // where the system refuses such a part itself, and the stub has no room
        // No file system here takes a name of more than 255 bytes.
        for (std::size_t start = 0; start < kept.size();) {
            // For the last part find gives npos, which min turns into the end of the name.
            const std::size_t end = std::min(kept.find('/', start), kept.size());
            if (end - start > 255)
                return std::nullopt;
            start = end + 1;
        }
#endif
        line = text::kStrNotRestoredOutside;
        std::optional<std::string> combined = PathCombine(outputFolder, kept);
        if (!combined) {
            line = text::kStrNotRestoredName; // past the path limit
            return std::nullopt;
        }
        if (allowAbsolute && kept.starts_with('/'))
            return combined;
        // A relative kept part must stay below the output folder after "." and ".." are resolved.
        std::string folder = PathCanonicalize(outputFolder);
        if (!folder.ends_with('/')) // an empty result stands for the root
            folder += '/';
        // The closing '/' keeps "/out2/x" from counting as below "/out". Equal sizes mean that
        // nothing is left below the folder, so there is no file to write.
        if (!combined->starts_with(folder) || combined->size() == folder.size())
            return std::nullopt;
        return combined;
    }();
    if (!path && why)
        *why = line;
    return path;
}

// Keeps the first name and, as witness, the one that last shortened the shared part. Folders
// "a/b/c", "a/b/d" and "a/x" take `shared_` from 5 to 4 to 2, and the third name ends as witness.
// A tie changes nothing, as the old witness proves the same length.
void KeptParts::See(std::string_view stored) {
    const std::string folder = NativeFolder(stored);
    if (!seen_) {
        seen_ = true;
        first_ = witness_ = stored;
        firstFolder_ = folder;
        shared_ = folder.size();
        return;
    }
    std::size_t n = 0;
    while (n < shared_ && n < folder.size() && firstFolder_[n] == folder[n])
        ++n;
    if (n < shared_) {
        shared_ = n;
        witness_ = stored;
    }
}

std::int32_t KeptParts::Of(const RestoreRule& rule, std::string_view stored) const {
    std::string_view names[] = {first_, witness_, stored};
    std::int32_t offsets[] = {0, 0, 0};
    // Before any See the two kept names are empty, and their empty folders would push the minimal
    // rule into the maximal one; `stored` then goes alone. It is last in the array, so its offset
    // is the third either way.
    const std::size_t from = seen_ ? 0 : 2;
    rule(std::span(names).subspan(from), std::span(offsets).subspan(from));
    return offsets[2];
}

// Must cut the folder just as FolderPart does and on the native form, or the witness would not
// match what the minimal rule compares.
std::string KeptParts::NativeFolder(std::string_view stored) {
    std::string native = IsNativeAsStored(stored) ? std::string(stored) : NativeEntryName(stored);
    const std::size_t slash = native.rfind('/');
    native.resize(slash == std::string::npos ? 0 : slash);
    return native;
}

// `keptOffset` must come from a rule that saw this name in native form, because it is applied to
// `r.native`. `why` stays 0 when a path is made.
RestoredName RestoreEntryName(std::string_view stored, std::string_view outputFolder,
                              std::int32_t keptOffset, std::uint32_t restoreMode) {
    RestoredName r;
    r.native = NativeEntryName(stored, &r.madeLegal);
    r.path = RestoredPath(outputFolder, r.native, keptOffset,
                          CodeAs<RestoreMode>(restoreMode) == kRestoreComplete, &r.why);
    return r;
}

} // namespace vaultine
