#include "core/container/entry_names.h"

#include "core/io/paths.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

// The code point of the UTF-8 sequence at `i`, moving `i` past it; -1 for one that is not UTF-8.
std::int32_t NextCodePoint(std::string_view s, std::size_t& i) {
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
        return -1;
    if (extra && i + extra >= s.size())
        return -1;
    std::uint32_t cp = extra ? (c & (0x3F >> extra)) : c;
    for (std::size_t k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return -1;
        cp = cp << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp < 0xE000))
        return -1;
    i += extra + 1;
    return static_cast<std::int32_t>(cp);
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (NextCodePoint(s, i) < 0)
            return false;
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

std::optional<std::string> Utf8ToWindows1252(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::int32_t cp = NextCodePoint(text, i);
        if (cp < 0)
            return std::nullopt;
        // 0x80..0x9F hold the code page's own letters, not the control characters of Latin-1.
        if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
            out += static_cast<char>(cp);
            continue;
        }
        const auto* at = std::find(std::begin(kCp1252High), std::end(kCp1252High), cp);
        if (cp > 0xFFFF || at == std::end(kCp1252High))
            return std::nullopt;
        out += static_cast<char>(0x80 + (at - kCp1252High));
    }
    return out;
}

StoredNameTrip StoredNameProblem(std::string_view path) {
    if (path.find('\\') != std::string_view::npos)
        return StoredNameTrip::Backslash;
    return IsValidUtf8(path) ? StoredNameTrip::Ok : StoredNameTrip::NotUtf8;
}

std::string StoredEntryName(std::string_view path) {
    // Windows-1252 only where reading gives it back: bytes that read as UTF-8 with non-ASCII
    // bytes would be taken for UTF-8.
    std::optional<std::string> narrow = Utf8ToWindows1252(path);
    std::string name = narrow && (*narrow == path || !IsValidUtf8(*narrow)) ? std::move(*narrow)
                                                                            : std::string(path);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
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
    return false; // every name is made one Windows can hold
#else
    return true;
#endif
}

std::string NativeEntryName(std::string_view stored, [[maybe_unused]] bool* madeLegal) {
    std::string name = IsValidUtf8(stored) ? std::string(stored) : Windows1252ToUtf8(stored);
#ifdef _WIN32
    // Where '\\' separates folders, it does so in every name, whatever system wrote it.
    constexpr bool kEveryName = true;
#else
    constexpr bool kEveryName = false;
#endif
    const bool windows = IsWindowsName(name);
    if (windows) {
        const bool drive = IsDriveLetter(name[0]) && name[1] == ':';
        std::size_t cut = drive ? 2 : 0;
        while (cut < name.size() && name[cut] == '\\')
            ++cut;
        // One backslash in front, without a drive, is the root of a path written here (it stays,
        // as '/'); a network name keeps its server and share as folders: \\server\share\x is
        // server/share/x.
        if (!drive && cut == 1)
            cut = 0;
        name.erase(0, cut);
    }
    if (windows || kEveryName)
        std::replace(name.begin(), name.end(), '\\', '/');
#ifdef _WIN32
    const bool changed = MakeWindowsLegal(name);
    if (madeLegal)
        *madeLegal = changed;
#endif
    return name;
}

std::string EntryFileName(std::string_view stored) {
    return FileNameOf(NativeEntryName(stored));
}

bool MakeWindowsLegal(std::string& name) {
    // A colon would name a drive ("C:x" is relative to that drive's current folder) or a data
    // stream of a file, neither a place below the output folder: like the other characters
    // Windows refuses in a name, it becomes '_'. One pass, part by part, into a buffer that holds
    // the worst case (a '_' in front of each part): plain character moves keep it small for the
    // stub that runs it.
    std::string legal(name.size() * 2 + 1, '\0');
    std::size_t w = 0;
    for (std::size_t i = 0;; ++i) {
        const std::size_t begin = w, from = i;
        for (; i < name.size() && name[i] != '/'; ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            // Controls, '|', and '"*:<>?' (the bits of a mask over 0x20..0x3F).
            const bool refused =
                c < 0x20 || c == '|' || (c < 0x40 && (0xD4000404u >> (c - 0x20)) & 1);
            legal[w++] = refused ? '_' : static_cast<char>(c);
        }
        // Windows drops trailing dots and blanks itself, so they go before any check sees the
        // name: "... " is no part at all and "trail. " is "trail", but ".. " is still "..".
        while (w > begin && legal[w - 1] == ' ')
            --w;
        if (w - begin > 2 || legal[begin] != '.' || legal[w - 1] != '.')
            while (w > begin && (legal[w - 1] == '.' || legal[w - 1] == ' '))
                --w;
        // Device names, with or without an extension: CON, PRN, AUX, NUL, COM1-9, LPT1-9; their
        // three letters in upper case, as one number.
        std::size_t base = 0;
        while (begin + base < w && legal[begin + base] != '.')
            ++base;
        const bool numbered = base == 4 && legal[begin + 3] >= '1' && legal[begin + 3] <= '9';
        std::uint32_t key = 0;
        for (std::size_t k = 0; k < 3 && k < base; ++k)
            key = key << 8 | (static_cast<unsigned char>(legal[begin + k]) & 0xDF);
        const bool device = numbered ? key == 0x434F4D || key == 0x4C5054
                                     : base == 3 && (key == 0x434F4E || key == 0x50524E ||
                                                     key == 0x415558 || key == 0x4E554C);
        if (device) {
            std::memmove(&legal[begin + 1], &legal[begin], w - begin);
            legal[begin] = '_';
            ++w;
        }
        if (i >= name.size())
            break;
        // A part that was there and is gone now takes its separator with it.
        if (w > begin || i == from)
            legal[w++] = '/';
    }
    legal.resize(w);
    if (legal == name)
        return false;
    name = std::move(legal);
    return true;
}

} // namespace vaultine
