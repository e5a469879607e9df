#include "core/container/restored_names.h"

#include "core/text/string_ids.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace vaultine {
namespace {

// One stored name alone through every step, in each restore mode: made native, its kept part
// chosen by the mode, joined with the output folder.
TEST(RestoredNames, StepsFromAStoredNameToItsPath) {
    struct Case {
        const char* stored;
        RestoreMode mode;
        const char* native;
        const char* path; // nullptr: not restored, for the reason `why`
        int why;
    } const cases[] = {
        {"data\\a\\x.txt", kRestoreMinimal, "data/a/x.txt", "/out/a/x.txt", 0},
        {"data\\a\\x.txt", kRestoreMaximal, "data/a/x.txt", "/out/data/a/x.txt", 0},
        {"data\\a\\x.txt", kRestoreNone, "data/a/x.txt", "/out/x.txt", 0},
        {"data\\a\\x.txt", kRestoreComplete, "data/a/x.txt", "/out/data/a/x.txt", 0},
        {"\\rooted\\x.txt", kRestoreMaximal, "/rooted/x.txt", "/out/rooted/x.txt", 0},
        {"\\rooted\\x.txt", kRestoreComplete, "/rooted/x.txt", "/rooted/x.txt", 0},
        {"C:\\data\\x.txt", kRestoreComplete, "data/x.txt", "/out/data/x.txt", 0},
        {"/home/u/x.txt", kRestoreMaximal, "/home/u/x.txt", "/out/home/u/x.txt", 0},
        {"..\\x.txt", kRestoreMaximal, "../x.txt", nullptr, text::kStrNotRestoredOutside},
        {"..\\x.txt", kRestoreNone, "../x.txt", "/out/x.txt", 0},
        {"dir\\", kRestoreNone, "dir/", nullptr, text::kStrNotRestoredName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " in mode " + std::to_string(c.mode));
        const std::array<std::string_view, 1> names = {c.stored};
        std::array<std::int32_t, 1> offsets = {0};
        StoredNameRestoreRule(c.mode, false)(names, offsets);
        const RestoredName r = RestoreEntryName(c.stored, "/out", offsets[0], c.mode);
        EXPECT_EQ(r.native, c.native);
        EXPECT_FALSE(r.madeLegal);
        if (c.path)
            EXPECT_EQ(r.path, std::optional<std::string>(c.path));
        else
            EXPECT_FALSE(r.path) << r.path.value_or("");
        EXPECT_EQ(r.why, c.why);
    }
}

TEST(RestoredNames, RestoredPathsNeverLeaveTheOutputFolder) {
    struct Case {
        const char* native;
        int offset;
        bool complete;
        const char* expected; // nullptr: passed over
    } const cases[] = {
        {"data/a/x.txt", 0, false, "/out/data/a/x.txt"},
        {"/home/u/x.txt", 1, false, "/out/home/u/x.txt"},
        {"/home/u/x.txt", 0, false, "/out/home/u/x.txt"}, // a root is never kept outside complete
        {"/home/u/x.txt", 0, true, "/home/u/x.txt"},      // complete writes back in place
        {"a/../../etc/passwd", 0, false, nullptr},
        {"../x.txt", 0, true, nullptr}, // relative names climb out in no mode
        {"a/./b/../x.txt", 0, false, "/out/a/x.txt"},
        {"dir/", 0, false, nullptr},
        {"", 0, false, nullptr},
        {"x.txt", 9, false, nullptr},
        {"..", 0, false, nullptr},
        {".", 0, false, nullptr},
    };
    for (const Case& c : cases) {
        auto path = RestoredPath("/out", c.native, c.offset, c.complete);
        if (c.expected)
            EXPECT_EQ(path, std::optional<std::string>(c.expected)) << c.native;
        else
            EXPECT_FALSE(path) << c.native << " -> " << path.value_or("");
    }
}

// Names no file can have are told apart from names that lead out of the output folder.
TEST(RestoredNames, RefusedNamesSayWhy) {
    const std::string longPart(256, 'n');
    struct Case {
        std::string native;
        bool complete;
        int why; // 0: restored
    } const cases[] = {
        {"", false, text::kStrNotRestoredName},
        {"///", false, text::kStrNotRestoredName},
        {".", false, text::kStrNotRestoredOutside}, // the output folder itself
        {"..", true, text::kStrNotRestoredOutside},
        {"dir/", false, text::kStrNotRestoredName},
        {std::string("a\0b", 3), false, text::kStrNotRestoredName},
        {"d/" + longPart, false, text::kStrNotRestoredName},
        {"d/" + longPart.substr(1), false, 0},
        {"d//x", false, 0},
        {"a/../../x", false, text::kStrNotRestoredOutside},
        {"../x", true, text::kStrNotRestoredOutside},
    };
    for (const Case& c : cases) {
        int why = 0;
        auto path = RestoredPath("/out", c.native, 0, c.complete, &why);
        EXPECT_EQ(path.has_value(), c.why == 0) << c.native.substr(0, 40);
        EXPECT_EQ(why, c.why) << c.native.substr(0, 40);
    }
    // A path past the file system's limit is no name a file can have either.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += std::string(200, 'd') + "/";
    int why = 0;
    EXPECT_FALSE(RestoredPath("/out", deep + "x", 0, false, &why));
    EXPECT_EQ(why, text::kStrNotRestoredName);
}

} // namespace
} // namespace vaultine
