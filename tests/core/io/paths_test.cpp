/*
 * Checks the path helpers, which work on the text of a path: the paths used here need not exist on
 * disk. Joining also cleans up the result and can fail on length, shortening is for a given width,
 * and the remaining helpers take a path apart or change it in place, telling by their result
 * whether they could.
 */
#include "core/io/paths.h"

#include <gtest/gtest.h>

namespace vaultine {
namespace {

// A name that starts with "/" replaces the folder, and ".." also removes parts of the folder
// itself: "/out" with "../x.txt" gives "/x.txt".
TEST(PathCombine, Table) {
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    } const cases[] = {
        {"/out", "data/x.txt", "/out/data/x.txt"},
        {"/out/", "data/x.txt", "/out/data/x.txt"},
        {"/out", "/data/x.txt", "/data/x.txt"},
        {"/out", "../x.txt", "/x.txt"},
        {"/out", "../../../x.txt", "/x.txt"}, // ".." at the root is dropped
        {"/out", "./a/./b/../c", "/out/a/c"},
        {"/out", "", "/out"},
        {"", "a/b", "a/b"},
        {"/", "..", "/"},
        {"/out//deep", "x", "/out/deep/x"},
    };
    for (const Case& c : cases) {
        auto result = PathCombine(c.folder, c.name);
        ASSERT_TRUE(result) << c.folder << " + " << c.name;
        EXPECT_EQ(*result, c.expected) << c.folder << " + " << c.name;
    }
}

TEST(PathCombine, FailsPastThePathLimit) {
    std::string longName(PathLimit(), 'a');
    EXPECT_FALSE(PathCombine("/out", longName));
    // "/out/" adds 5 characters, so this path ends 5 below the limit, while the name above goes 5
    // past it.
    EXPECT_TRUE(PathCombine("/out", std::string(PathLimit() - 10, 'a')));
}

TEST(AbbreviatePath, Table) {
    std::string thirty = "/home/user/docs/short/file.txt";
    ASSERT_EQ(thirty.size(), 30U);
    EXPECT_EQ(AbbreviatePath(thirty, 50), thirty);
    // Folder keeps its first 50 - 10 - 3 = 37 characters, cut back to a separator.
    EXPECT_EQ(AbbreviatePath("/Program Files/Some Vendor/Some Product/Data/report.txt", 50),
              "/Program Files/Some Vendor/../report.txt");
    // A name longer than the limit still keeps at least the first 3 characters of the folder.
    EXPECT_EQ(AbbreviatePath("/abcdef/ghijkl/" + std::string(60, 'n'), 50),
              "/../" + std::string(60, 'n'));
}

TEST(PathParts, FileNameExtensionAndFolder) {
    EXPECT_EQ(PathFindFileName("/a/b/c.txt"), "c.txt");
    // A slash at the end stays with the last part instead of giving an empty name.
    EXPECT_EQ(PathFindFileName("/a/b/"), "b/");
    EXPECT_EQ(PathFindFileName("plain"), "plain");
    EXPECT_EQ(PathFindExtension("/a/b.c/d.tar.gz"), ".gz");
    EXPECT_EQ(PathFindExtension("/a/b.c/d"), "");
    // A blank after the dot means there is no extension; in the line above, the dot belongs to a
    // folder.
    EXPECT_EQ(PathFindExtension("/a/x. y"), "");

    // `cut` tells whether anything was removed. The root stays as it is, and a slash at the end is
    // all that "a/b/" loses.
    struct Case {
        const char* in;
        const char* out;
        bool cut;
    } const cases[] = {
        {"/a/b", "/a", true}, {"/a", "/", true},     {"/", "/", false},
        {"a", "", true},      {"a/b/", "a/b", true},
    };
    for (const Case& c : cases) {
        std::string p = c.in;
        EXPECT_EQ(PathRemoveFileSpec(p), c.cut) << c.in;
        EXPECT_EQ(p, c.out) << c.in;
    }
    std::string p = "/a";
    EXPECT_TRUE(PathAddBackslash(p));
    EXPECT_EQ(p, "/a/");
    // The separator is already there: still a success, and no second one is added.
    EXPECT_TRUE(PathAddBackslash(p));
    EXPECT_EQ(p, "/a/");
    std::string rel = "a/b";
    // A relative path has no root to strip to, so the call fails.
    EXPECT_FALSE(PathStripToRoot(rel));
    std::string abs = "/a/b";
    EXPECT_TRUE(PathStripToRoot(abs));
    EXPECT_EQ(abs, "/");
}

} // namespace
} // namespace vaultine
