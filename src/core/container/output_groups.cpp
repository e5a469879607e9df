/*
 * Builds and edits the groups of a job and writes kept-part offsets into names already listed.
 * BuildOutputGroups empties the groups, then fills them through the two Add functions. Both forms
 * of SetRestoreOffsets go through ApplyRule, which gathers items scattered over lists into the
 * parallel arrays a rule takes.
 */
#include "core/container/output_groups.h"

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

// A group that loses its last name stays in the list, empty.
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
            // An extension that is given but empty still adds the dot: "a" becomes "a.".
            if (extension) {
                name += '.';
                name += *extension;
            }
            // In a sorted list, equal paths meet in one group, because AddOutputGroup returns the
            // one already there.
            AddGroupName(item.path, *AddOutputGroup(name, groups, sorted), sorted);
        }
        return true;
#if __cpp_exceptions
    } catch (const std::bad_alloc&) {
        // Half a job must not pass for a whole one, so the groups made so far go too.
        FreeOutputGroups(groups);
        return false;
    }
#endif
}

namespace {

// Hands the names of the items `forEach` visits to the rule and writes the offsets back.
template <class Item, class ForEach> void ApplyRule(const RestoreRule& rule, ForEach forEach) {
    // All three vectors share one index, which leads each offset back to its item. The views point
    // into the items' own names, so no item may move or be renamed before the rule has run.
    std::vector<Item*> targets;
    forEach([&](Item& item) { targets.push_back(&item); });
    std::vector<std::string_view> names;
    std::vector<std::int32_t> offsets;
    names.reserve(targets.size());
    offsets.reserve(targets.size());
    for (Item* item : targets) {
        names.push_back(item->name);
        // The present offset goes in as the start value, so a rule that leaves it alone changes
        // nothing.
        offsets.push_back(item->keptOffset);
    }
    rule(names, offsets);
    for (std::size_t i = 0; i < targets.size(); ++i)
        targets[i]->keptOffset = offsets[i];
}

} // namespace

void SetRestoreOffsets(OutputGroups& groups, const RestoreRule& rule) {
    // All groups go to the rule in one call: the minimal rule then finds the folder shared across
    // every container, not one per container.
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
