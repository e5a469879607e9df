#pragma once
// The outputs of a job, each with the names that belong to it: for encryption an output and its
// input paths, for decryption a container and the entry names to extract from it (each with its
// kept-part offset). Same order rules as every list (file_list.h).
#include "core/container/arc_entry_list.h"
#include "core/container/file_list.h"
#include "core/container/restored_names.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

struct GroupName {
    std::string name;            // an input path, or an entry name
    std::int32_t keptOffset = 0; // decryption only: where the part kept on extraction begins
};

using GroupNameList = ItemList<GroupName, &GroupName::name>;

struct OutputGroup {
    std::string name; // the output's path, or the container's path
    GroupNameList names;
};

using OutputGroups = ItemList<OutputGroup, &OutputGroup::name>;

// A new group with an empty name list (a sorted list returns its existing group of that name).
OutputGroup* AddOutputGroup(std::string_view name, OutputGroups& groups, bool sorted);
GroupName* AddGroupName(std::string_view name, OutputGroup& group, bool sorted);
// Removes the name from the first group, in list order, that holds it.
bool RemoveNameFromGroups(std::string_view name, OutputGroups& groups);
void FreeOutputGroups(OutputGroups& groups);

// Replaces the groups by those of a job over `selection`: with `outputName`, one group of that
// name holding every selected path; without, one group per selected path, named
// "<path>.<extension>" (the path alone without an extension), holding that path. Walking the
// selection and inserting at the front gives reverse selection order when `sorted` is off.
// False when memory ran out (the groups are then empty).
bool BuildOutputGroups(const FileList& selection, OutputGroups& groups,
                       std::optional<std::string_view> outputName,
                       std::optional<std::string_view> extension, bool sorted);

// Sets the offsets of the names of all groups, or of the archive-entry list, by a restore rule
// (container/restored_names).
void SetRestoreOffsets(OutputGroups& groups, const RestoreRule& rule);
void SetRestoreOffsets(ArcEntryList& list, const RestoreRule& rule);

} // namespace vaultine
