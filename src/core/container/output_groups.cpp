#include "core/container/output_groups.h"

#include "core/config/setting_codes.h"

#include <new>
#include <vector>

namespace vaultine {

OutputGroup* AddOutputGroup(std::string_view name, OutputGroups& groups, bool sorted) {
    OutputGroup group;
    group.name = name;
    return groups.Insert(std::move(group), sorted).first;
}

GroupName* AddGroupName(std::string_view name, OutputGroup& group, bool sorted) {
    GroupName item;
    item.name = name;
    return group.names.Insert(std::move(item), sorted).first;
}

bool RemoveNameFromGroups(std::string_view name, OutputGroups& groups) {
    for (OutputGroup& group : groups)
        if (group.names.Remove(name))
            return true;
    return false;
}

void FreeOutputGroups(OutputGroups& groups) {
    groups.Clear();
}

bool BuildOutputGroups(const FileList& selection, OutputGroups& groups,
                       std::optional<std::string_view> outputName,
                       std::optional<std::string_view> extension, bool sorted) {
    FreeOutputGroups(groups);
#if __cpp_exceptions // the self-extracting stub is built without them, and ends on a failed
                     // allocation
    try {
#endif
        if (outputName) {
            OutputGroup* group = AddOutputGroup(*outputName, groups, sorted);
            for (const FileListItem& item : selection)
                AddGroupName(item.path, *group, sorted);
            return true;
        }
        for (const FileListItem& item : selection) {
            std::string name = item.path;
            if (extension) {
                name += '.';
                name += *extension;
            }
            AddGroupName(item.path, *AddOutputGroup(name, groups, sorted), sorted);
        }
        return true;
#if __cpp_exceptions
    } catch (const std::bad_alloc&) {
        FreeOutputGroups(groups);
        return false;
    }
#endif
}

namespace {

// The folder a name lies in, without its last separator: "a/b" for "a/b/x.txt".
std::string_view FolderPart(std::string_view name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

std::int32_t MaximalOffset(std::string_view name, bool legacy) {
    if (name.starts_with("//"))
        return 2;
    return name.starts_with('/') && !legacy ? 1 : 0;
}

void ApplyNativeRule(RestoreMode mode, bool legacy, std::span<const std::string_view> names,
                     std::span<std::int32_t> offsets) {
    switch (mode) {
    case kRestoreMinimal: {
        if (names.empty())
            return;
        std::string_view common = FolderPart(names[0]);
        for (std::string_view name : names.subspan(1)) {
            std::string_view folder = FolderPart(name);
            std::size_t i = 0;
            while (i < common.size() && i < folder.size() && common[i] == folder[i])
                ++i;
            common = common.substr(0, i);
        }
        if (common.empty())
            return ApplyNativeRule(kRestoreMaximal, legacy, names, offsets);
        // The common part is cut back to its last separator, so the last common folder is kept:
        // a single "a/b/x.txt" restores as "b/x.txt".
        std::size_t slash = common.rfind('/');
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

// Hands the names of the items `forEach` visits to the rule and writes the offsets back.
template <class Item, class ForEach> void ApplyRule(const RestoreRule& rule, ForEach forEach) {
    std::vector<Item*> targets;
    forEach([&](Item& item) { targets.push_back(&item); });
    std::vector<std::string_view> names;
    std::vector<std::int32_t> offsets;
    names.reserve(targets.size());
    offsets.reserve(targets.size());
    for (Item* item : targets) {
        names.push_back(item->name);
        offsets.push_back(item->keptOffset);
    }
    rule(names, offsets);
    for (std::size_t i = 0; i < targets.size(); ++i)
        targets[i]->keptOffset = offsets[i];
}

} // namespace

RestoreRule NativeRestoreRule(std::uint32_t mode, bool legacy) {
    return [mode = CodeAs<RestoreMode>(mode), legacy](std::span<const std::string_view> names,
                                                      std::span<std::int32_t> offsets) {
        ApplyNativeRule(mode, legacy, names, offsets);
    };
}

void SetRestoreOffsets(OutputGroups& groups, const RestoreRule& rule) {
    ApplyRule<GroupName>(rule, [&](auto&& visit) {
        for (OutputGroup& group : groups)
            for (GroupName& name : group.names)
                visit(name);
    });
}

void SetRestoreOffsets(ArcEntryList& list, const RestoreRule& rule) {
    ApplyRule<ArcEntry>(rule, [&](auto&& visit) {
        for (ArcEntry& entry : list)
            visit(entry);
    });
}

} // namespace vaultine
