/*
 * Checks the text form of the registry without touching a file. WriteRegistryText turns a map of
 * keys and values into REGEDIT4 text and ParseRegistryText reads it back, so the first test is a
 * round trip. The others feed the parser hand-written text: repeated names, damaged lines and
 * UTF-16 input.
 */
#include "core/config/registry_file.h"

#include <gtest/gtest.h>

namespace vaultine {
namespace {

TEST(RegistryText, WriteThenParseKeepsEveryTypeAndOddText) {
    RegKeys keys;
    const std::string key =
        "HKEY_CURRENT_USER\\Software\\Holmcrest\\Vaultine\\CurrentVersion\\General";
    keys[key]["LogFile"] = RegString("/home/u/VAULX.LOG");
    keys[key]["Quote \"and\" back\\slash"] = RegString("C:\\a \"b\"");
    keys[key]["Maximal LogFile Size"] = RegDword(32767);
    // Read as little-endian 16-bit words these bytes are 2025, 12, 2 and 15; the array's remaining
    // bytes are zero.
    const std::uint8_t time[16] = {0xE9, 0x07, 12, 0, 2, 0, 15};
    keys[key]["From"] = RegBinary(time, 16);
    keys[key]["Control"] = RegString("line\nbreak");
    // An empty name is the key's default value, and type 7 below has no helper of its own, so both
    // test forms that ordinary settings do not use.
    keys[key][""] = RegString("default");
    keys[key]["Odd"] = RegData{7, {1, 2, 3}};
    keys["HKEY_CLASSES_ROOT\\.vaulx"][""] = RegString("Vaultine");

    std::string text = WriteRegistryText(keys);
    EXPECT_TRUE(text.starts_with("REGEDIT4\r\n"));
    // 32767 is 0x7fff, written with leading zeros to eight digits.
    EXPECT_NE(text.find("\"Maximal LogFile Size\"=dword:00007fff"), std::string::npos);
    EXPECT_NE(text.find("\"LogFile\"=\"/home/u/VAULX.LOG\""), std::string::npos);
    RegistryText parsed = ParseRegistryText(text);
    EXPECT_EQ(parsed.skippedLines, 0U);
    EXPECT_EQ(parsed.keys, keys);

    // Export of a subtree writes only keys at or below it.
    std::string general = WriteRegistryText(keys, key);
    EXPECT_EQ(ParseRegistryText(general).keys.size(), 1U);
    // "Holm" is the beginning of "Holmcrest" as text but not a key above it, so a subtree must
    // match whole path parts.
    EXPECT_EQ(
        ParseRegistryText(WriteRegistryText(keys, "HKEY_CURRENT_USER\\Software\\Holm")).keys.size(),
        0U);
}

TEST(RegistryText, NamesCompareWithoutCase) {
    RegistryText parsed = ParseRegistryText("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"Name\"=\"x\"\n"
                                            "[hkey_current_user\\a]\n\"NAME\"=\"y\"\n");
    ASSERT_EQ(parsed.keys.size(), 1U);
    // The second section has the same key in other letter case, so it joins the first, and its
    // later "y" replaces "x".
    EXPECT_EQ(parsed.keys.begin()->second.size(), 1U);
    EXPECT_EQ(parsed.keys.begin()->second.at("name"), RegString("y"));
}

TEST(RegistryText, NonsenseIsCountedAndPassedOver) {
    std::string text = "REGEDIT4\n"
                       "\"outside\"=\"no key yet\"\n"
                       "[HKEY_CURRENT_USER\\K]\n"
                       "\"good\"=dword:00000001\n"
                       "\"bad dword\"=dword:xyz\n"
                       "\"too long dword\"=dword:123456789\n"
                       "\"unterminated=\"x\n"
                       "garbage line\n"
                       "\"hex\"=hex:01,zz\n"
                       "\"cont\"=hex:01,02,\\\n  03\n"
                       "[-HKEY_CURRENT_USER\\Deleted]\n"
                       "[broken\n" +
                       std::string(2 << 20, 'x') + "\n" + std::string("\0\xff\x01", 3) + "\n";
    RegistryText parsed = ParseRegistryText(text);
    // The ten are the value before any key, two bad numbers, the unterminated name, the garbage
    // line, the bad hex, the deleted key, the broken key, the 2 MiB line and the line of control
    // bytes. "cont" spans two lines but is one good value.
    EXPECT_EQ(parsed.skippedLines, 10U);
    ASSERT_EQ(parsed.keys.size(), 1U);
    const RegValues& v = parsed.keys.begin()->second;
    EXPECT_EQ(v.at("good"), RegDword(1));
    EXPECT_EQ(v.at("cont"), (RegData{3, {1, 2, 3}}));
    EXPECT_EQ(v.size(), 2U);
}

TEST(RegistryText, Version5Utf16IsRead) {
    std::string utf8 =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Holmcrest\\Vaultine\\CurrentVersion\\General]\r\n"
        "\"LogFile\"=\"/tmp/\xc3\xa9.log\"\r\n"
        "\"KeyFile\"=hex(1):2f,00,6b,00,00,00\r\n";
    // Encode the text as UTF-16LE with its byte-order mark.
    std::string utf16 = "\xFF\xFE";
    // Handles just what the text above holds: ASCII, and the pair C3 A9, which becomes the single
    // unit 00E9. The extra step of i passes over A9.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = c;
        if (c == 0xC3) {
            cp = 0xE9;
            ++i;
        }
        utf16 += static_cast<char>(cp & 0xFF);
        utf16 += static_cast<char>(cp >> 8);
    }
    RegistryText parsed = ParseRegistryText(utf16);
    ASSERT_EQ(parsed.keys.size(), 1U);
    const RegValues& v = parsed.keys.begin()->second;
    EXPECT_EQ(v.at("LogFile"), RegString("/tmp/\xc3\xa9.log"));
    // The six bytes are '/', 'k' and a terminating NUL in UTF-16; the NUL is not part of the text.
    EXPECT_EQ(v.at("KeyFile"), RegString("/k"));
}

} // namespace
} // namespace vaultine
