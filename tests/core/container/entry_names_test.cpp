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
        {"\\rooted\\x.txt", "/rooted/x.txt"},     // one backslash in front: a root written here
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

// Each path as it is stored (bytes) and read back: Windows-1252 where a Windows reader shows it
// right and reading gives it back, else UTF-8; paths that would not come back are refused.
TEST(EntryNames, StoredNamesComeBackAsTheyWere) {
    struct Case {
        const char* path;
        StoredNameTrip trip;
        const char* stored; // for names that can be stored
    } const cases[] = {
        {"/home/ana/docs/a.txt", StoredNameTrip::Ok, "\\home\\ana\\docs\\a.txt"},
        {"rel/a.txt", StoredNameTrip::Ok, "rel\\a.txt"},
        {"/d/caf\xc3\xa9.txt", StoredNameTrip::Ok, "\\d\\caf\xe9.txt"},         // é
        {"/d/\xe2\x82\xac 5 \xc5\x93", StoredNameTrip::Ok, "\\d\\\x80 5 \x9c"}, // € and œ
        {"/d/\xc3\xa9\xe2\x82\xac", StoredNameTrip::Ok, "\\d\\\xe9\x80"},       // "é€"
        {"/d/\xe6\x97\xa5\xe6\x9c\xac.txt", StoredNameTrip::Ok,                 // Japanese
         "\\d\\\xe6\x97\xa5\xe6\x9c\xac.txt"},
        {"/d/\xf0\x9f\x94\x91", StoredNameTrip::Ok, "\\d\\\xf0\x9f\x94\x91"}, // an emoji
        {"/d/caf\xc3\xa9 \xe6\x97\xa5", StoredNameTrip::Ok,                   // mixed: UTF-8
         "\\d\\caf\xc3\xa9 \xe6\x97\xa5"},
        // "Ã©" and "Â©" in Windows-1252 are C3 A9 and C2 A9, which read as UTF-8 "é" and "©".
        {"/d/\xc3\x83\xc2\xa9", StoredNameTrip::Ok, "\\d\\\xc3\x83\xc2\xa9"},
        {"/d/\xc3\x82\xc2\xa9", StoredNameTrip::Ok, "\\d\\\xc3\x82\xc2\xa9"},
        {"/d/\xc2\x81", StoredNameTrip::Ok, "\\d\\\xc2\x81"}, // a control with no Windows form
        {"/d/a\\b.txt", StoredNameTrip::Backslash, nullptr},
        {"/d/caf\xe9.txt", StoredNameTrip::NotUtf8, nullptr},
        {"/d/\xc0\xaf", StoredNameTrip::NotUtf8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StoredNameProblem(c.path), c.trip);
        if (!c.stored)
            continue;
        EXPECT_EQ(StoredEntryName(c.path), c.stored);
        EXPECT_EQ(NativeEntryName(c.stored), c.path);
    }
}

TEST(EntryNames, Windows1252BothWays) {
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Windows1252ToUtf8(byte);
        if (utf8 == "\xef\xbf\xbd") { // the five bytes the code page leaves undefined
            EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) << b;
            continue;
        }
        EXPECT_EQ(Utf8ToWindows1252(utf8), std::optional<std::string>(byte)) << b;
    }
    EXPECT_FALSE(Utf8ToWindows1252("\xe6\x97\xa5")); // no form in the code page
    EXPECT_FALSE(Utf8ToWindows1252("\xc2\x80"));     // U+0080 is not the euro's byte
    EXPECT_FALSE(Utf8ToWindows1252("\xe9"));         // not UTF-8 at all
}

// A name as the Windows stub makes it: the same checks then judge it.
TEST(EntryNames, NamesWindowsCannotHoldAreMadeLegal) {
    struct Case {
        const char* name;
        const char* legal;
    } const cases[] = {
        {"what?.txt", "what_.txt"},
        {"a|b.txt", "a_b.txt"},
        {"<>:\"|?*", "_______"},
        {"tab\there", "tab_here"},
        {"CON", "_CON"},
        {"aux.txt", "_aux.txt"},
        {"dir/nul.tar.gz", "dir/_nul.tar.gz"},
        {"Com7", "_Com7"},
        {"lpt9.log", "_lpt9.log"},
        {"CON. ", "_CON"},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"LPT", "LPT"},
        {"trail. ", "trail"},
        {"sub/... /a.txt", "sub/a.txt"},
        {"sub/.. /a.txt", "sub/../a.txt"},
        {"sub/. /a.txt", "sub/./a.txt"},
        {"x/...", "x/"},
        {"/home/ana/a.txt", "/home/ana/a.txt"},
        {"plain.txt", "plain.txt"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(MakeWindowsLegal(name), std::string(c.name) != c.legal) << c.name;
        EXPECT_EQ(name, c.legal) << c.name;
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

} // namespace
} // namespace vaultine
