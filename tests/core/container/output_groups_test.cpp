/*
 * Checks how a selection of files is divided into output groups, one for each container to be
 * written, and how much of each stored name is cut off when it is restored. BuildOutputGroups
 * makes either one group under a given name or one group per path with an extension added.
 * SetRestoreOffsets then gathers the names of a whole list, has a rule work out an offset for
 * each, and writes the results back as keptOffset, the position where the kept part of the name
 * begins.
 */
#include "core/container/output_groups.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <vector>

namespace vaultine {
namespace {

using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Names(const OutputGroup& group) {
    std::vector<std::string> out;
    for (const GroupName& n : group.names)
        out.push_back(n.name);
    return out;
}

class OutputGroupsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "c"}) {
            WriteFile(dir / name, name);
            AddFileListItem(dir / name, selection, false); // list order: c, b, a
        }
    }
    TempDir dir;
    FileList selection;
};

// The selection stands as c, b, a. Each name is added at the front of the group, which turns the
// order round and gives a, b, c again.
TEST_F(OutputGroupsTest, OneNamedGroupHoldsTheSelectionReversed) {
    OutputGroups groups;
    ASSERT_TRUE(BuildOutputGroups(selection, groups, "/out/archive.vaulx", std::nullopt, false));
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups.begin()->name, "/out/archive.vaulx");
    EXPECT_EQ(Names(*groups.begin()), (std::vector<std::string>{dir / "a", dir / "b", dir / "c"}));
}

TEST_F(OutputGroupsTest, OneGroupPerPathWithTheExtension) {
    OutputGroups groups;
    ASSERT_TRUE(BuildOutputGroups(selection, groups, std::nullopt, "vaulx", false));
    std::vector<std::string> groupNames;
    for (const OutputGroup& g : groups) {
        groupNames.push_back(g.name);
        // Cuts the six characters of ".vaulx" to get back the path that the group was made from.
        EXPECT_EQ(Names(g), std::vector<std::string>{g.name.substr(0, g.name.size() - 6)});
    }
    EXPECT_EQ(groupNames,
              (std::vector<std::string>{dir / "a.vaulx", dir / "b.vaulx", dir / "c.vaulx"}));
}

// The group made beforehand must be gone, or its files would go into an extra container. With
// sorting on, the names within the group are descending too, instead of reversed.
TEST_F(OutputGroupsTest, SortedGroupsAreDescendingAndBuildingReplacesOldGroups) {
    OutputGroups groups;
    AddOutputGroup("stale", groups, false);
    ASSERT_TRUE(BuildOutputGroups(selection, groups, "one", std::nullopt, true));
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(Names(*groups.begin()), (std::vector<std::string>{dir / "c", dir / "b", dir / "a"}));
}

// Groups are added at the front as well, so "first" is searched before "second". Each call takes
// out one occurrence, and a group left without names stays in the list.
TEST(OutputGroups, RemoveNameTakesItFromTheFirstGroupHoldingIt) {
    OutputGroups groups;
    OutputGroup* second = AddOutputGroup("second", groups, false);
    OutputGroup* first = AddOutputGroup("first", groups, false);
    AddGroupName("x", *second, false);
    AddGroupName("x", *first, false);
    AddGroupName("y", *second, false);
    EXPECT_TRUE(RemoveNameFromGroups("x", groups));
    EXPECT_TRUE(first->names.empty());
    EXPECT_EQ(Names(*second), (std::vector<std::string>{"y", "x"}));
    EXPECT_TRUE(RemoveNameFromGroups("x", groups));
    EXPECT_FALSE(RemoveNameFromGroups("x", groups));
    FreeOutputGroups(groups);
    EXPECT_TRUE(groups.empty());
}

// Spreads the names over two groups by turns and returns the offsets in the order the names were
// given, whatever order the groups hold them in. The names must differ, as each is looked up again
// by its text.
std::vector<std::int32_t> Offsets(std::vector<std::string> names, std::uint32_t mode, bool legacy) {
    OutputGroups groups;
    // Two groups, so the rule must see the names of all groups together.
    OutputGroup* a = AddOutputGroup("a", groups, false);
    OutputGroup* b = AddOutputGroup("b", groups, false);
    for (std::size_t i = 0; i < names.size(); ++i)
        AddGroupName(names[i], i % 2 ? *b : *a, false);
    SetRestoreOffsets(groups, NativeRestoreRule(mode, legacy));
    std::vector<std::int32_t> out;
    for (const std::string& name : names)
        for (const OutputGroup& g : groups)
            if (const GroupName* n = g.names.Find(name))
                out.push_back(n->keptOffset);
    return out;
}

TEST(SetRestoreOffsets, NativeRuleTable) {
    using V = std::vector<std::int32_t>;
    const std::vector<std::string> data = {"/data/a/x.txt", "/data/b/y.txt"};
    // Both names share "/data/", which is 6 characters, leaving a/x.txt and b/y.txt.
    EXPECT_EQ(Offsets(data, kRestoreMinimal, false), (V{6, 6}));
    // Maximal drops just the leading slash, and for a legacy container not even that.
    EXPECT_EQ(Offsets(data, kRestoreMaximal, false), (V{1, 1}));
    EXPECT_EQ(Offsets(data, kRestoreMaximal, true), (V{0, 0}));
    // Offset 8 is just past the last slash, so only x.txt and y.txt remain.
    EXPECT_EQ(Offsets(data, kRestoreNone, false), (V{8, 8}));
    EXPECT_EQ(Offsets(data, kRestoreComplete, false), (V{0, 0}));
    // Whole folders are compared, not characters: the names agree for 7 characters, "/data/a", but
    // a cut there would split the folder names ab and ac.
    EXPECT_EQ(Offsets({"/data/ab/x", "/data/ac/y"}, kRestoreMinimal, false), (V{6, 6}));
    EXPECT_EQ(Offsets({"/a.txt", "/b.txt"}, kRestoreMinimal, false), (V{1, 1}));
    // The last common folder is kept: a single entry keeps its own folder.
    EXPECT_EQ(Offsets({"/only/one.txt"}, kRestoreMinimal, false), (V{1}));
    EXPECT_EQ(Offsets({"a/b/x.txt"}, kRestoreMinimal, false), (V{2}));
    // Both files are in /d/a/, yet the cut comes before that folder, at 3, leaving a/x and a/y.
    EXPECT_EQ(Offsets({"/d/a/x", "/d/a/y"}, kRestoreMinimal, false), (V{3, 3}));
    // Nothing shared: the maximal rule.
    EXPECT_EQ(Offsets({"x.txt", "//server/y.txt"}, kRestoreMinimal, false), (V{0, 2}));
    EXPECT_EQ(Offsets({"x.txt"}, kRestoreNone, false), (V{0}));
}

// The rule can be any callable. It gets the names of the list and a span of offsets in the same
// order; the two names differ in length, so an offset written to the wrong entry would show.
TEST(SetRestoreOffsets, ArcEntryListTakesAnyRule) {
    ArcEntryList list;
    for (const char* name : {"one", "three"}) {
        EntryHeader h;
        h.name = name;
        AddArcEntry(h, list, false);
    }
    std::size_t seen = 0;
    SetRestoreOffsets(
        list, [&](std::span<const std::string_view> names, std::span<std::int32_t> offsets) {
            seen = names.size();
            for (std::size_t i = 0; i < names.size(); ++i)
                offsets[i] = static_cast<std::int32_t>(names[i].size());
        });
    EXPECT_EQ(seen, 2U);
    EXPECT_EQ(FindArcEntry("three", list)->keptOffset, 5);
    EXPECT_EQ(FindArcEntry("one", list)->keptOffset, 3);
}

} // namespace
} // namespace vaultine
