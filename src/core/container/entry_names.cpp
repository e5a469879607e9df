#include "core/container/entry_names.h"

#include "core/io/paths.h"

namespace vaultine {

namespace {

// Windows-1252 code points of 0x80..0x9F; 0 where the code page leaves a byte undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c < 0xE0)
            extra = 1;
        else if (c >= 0xE0 && c < 0xF0)
            extra = 2;
        else if (c >= 0xF0 && c < 0xF5)
            extra = 3;
        else
            return false;
        if (extra && i + extra >= s.size())
            return false;
        std::uint32_t cp = extra ? (c & (0x3F >> extra)) : c;
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp < 0xE000))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        std::uint32_t cp = c;
        if (c >= 0x80 && c < 0xA0)
            cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

bool IsWindowsName(std::string_view stored) {
    if (stored.size() >= 2 && IsDriveLetter(stored[0]) && stored[1] == ':')
        return true;
    if (stored.starts_with("\\\\"))
        return true;
    return stored.find('\\') != std::string_view::npos &&
           stored.find('/') == std::string_view::npos;
}

bool IsNativeAsStored(std::string_view stored) {
    if (!IsValidUtf8(stored) || IsWindowsName(stored))
        return false;
#ifdef _WIN32
    return stored.find('\\') == std::string_view::npos;
#else
    return true;
#endif
}

std::string NativeEntryName(std::string_view stored) {
    std::string name = IsValidUtf8(stored) ? std::string(stored) : Windows1252ToUtf8(stored);
#ifdef _WIN32
    // Where '\\' separates folders, it does so in every name, whatever system wrote it.
    if (!IsWindowsName(name)) {
        for (char& c : name)
            if (c == '\\')
                c = '/';
        return name;
    }
#else
    if (!IsWindowsName(name))
        return name;
#endif
    std::string_view rest = name;
    if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
        rest.remove_prefix(2);
    }
    // A network name keeps its server and share as folders: \\server\share\x is server/share/x.
    while (rest.starts_with('\\'))
        rest.remove_prefix(1);
    std::string native(rest);
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

std::optional<std::string> RestoredPath(std::string_view outputFolder, std::string_view nativeName,
                                        std::int32_t offset, bool allowAbsolute) {
    if (offset < 0 || static_cast<std::size_t>(offset) > nativeName.size())
        return std::nullopt;
    std::string_view kept = nativeName.substr(static_cast<std::size_t>(offset));
    while (!allowAbsolute && kept.starts_with('/'))
        kept.remove_prefix(1);
    if (kept.empty() || kept.ends_with('/'))
        return std::nullopt;
#ifdef _WIN32
    // A colon would name a drive ("C:x" is relative to that drive's current folder) or a data
    // stream of a file; neither is a place below the output folder.
    if (kept.find(':') != std::string_view::npos)
        return std::nullopt;
#endif
    std::optional<std::string> path = PathCombine(outputFolder, kept);
    if (!path)
        return std::nullopt;
    if (allowAbsolute && kept.starts_with('/'))
        return path;
    // A relative kept part must stay below the output folder after "." and ".." are resolved.
    std::string folder = PathCanonicalize(outputFolder);
    if (!folder.ends_with('/')) // an empty result stands for the root
        folder += '/';
    if (!path->starts_with(folder) || path->size() == folder.size())
        return std::nullopt;
    return path;
}

} // namespace vaultine
