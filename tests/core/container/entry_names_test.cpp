#include "core/container/entry_names.h"

#include <gtest/gtest.h>

namespace vaultine {
namespace {

TEST(EntryNames, WindowsNamesBecomeRelativeNativeNames) {
    struct Case {
        const char* stored;
        const char* native;
    } const cases[] = {
        {"C:\\data\\a\\x.txt", "data/a/x.txt"},
        {"c:relative\\x.txt", "relative/x.txt"},
        {"\\\\server\\share\\dir\\x.txt", "server/share/dir/x.txt"},
        {"\\\\server", "server"},
        {"docs\\x.txt", "docs/x.txt"},
        {"\\rooted\\x.txt", "rooted/x.txt"},
        {"/home/u/x.txt", "/home/u/x.txt"},       // our own names stay as they are
        {"/home/u/a\\b.txt", "/home/u/a\\b.txt"}, // a backslash in a native name is a character
        {"C:\\caf\xe9.txt", "caf\xc3\xa9.txt"},   // Windows-1252 read as such
        {"/ok/\xc3\xa9.txt", "/ok/\xc3\xa9.txt"},
        {"/x/caf\xe9.txt", "/x/caf\xc3\xa9.txt"}, // not UTF-8: Windows-1252 too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativeEntryName(c.stored), c.native) << c.stored;
        // The shortcut for names that stay as they are agrees with the conversion.
        EXPECT_EQ(IsNativeAsStored(c.stored), std::string(c.stored) == c.native) << c.stored;
    }
}

TEST(EntryNames, Utf8Validation) {
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xe2\x82\xac \xf0\x9f\x94\x91"));
    const char* bad[] = {"\xe9",         "\xc0\xaf",         "\xe0\x80\xaf",
                         "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"};
    for (const char* s : bad)
        EXPECT_FALSE(IsValidUtf8(s)) << s;
    EXPECT_EQ(Windows1252ToUtf8("\x80\x81"), "\xe2\x82\xac\xef\xbf\xbd");
}

TEST(EntryNames, RestoredPathsNeverLeaveTheOutputFolder) {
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

} // namespace
} // namespace vaultine
