#pragma once
// Stored entry names both ways (where an entry lands when restored: container/restored_names).
//
// Writing: a path is stored with '\' as its separator (a root '/' becomes a leading '\'), in
// Windows-1252 when every character has a form there and those bytes do not read as UTF-8 with
// non-ASCII bytes, else in UTF-8. Reading: a name that is valid UTF-8 is UTF-8, anything else is
// Windows-1252. So every valid UTF-8 path without a backslash comes back byte for byte, and a
// Windows reader shows every name it can show as it was.
//
// Names written on Windows (a drive and colon, "\\server\share", or backslashes without a slash)
// lose their drive or the two backslashes of a network name (whose server and share become
// folders), so they always land below the output folder; a name with one leading backslash keeps
// its root, as the paths written here do. Names of earlier builds ('/', UTF-8) read as before.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

bool IsValidUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
// The Windows-1252 form of UTF-8 text; nothing when a character has none.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

// Why a path cannot be stored so that it comes back as it is.
enum class StoredNameTrip { Ok, Backslash, NotUtf8 };
StoredNameTrip StoredNameProblem(std::string_view path);
// The stored form of a path (see above); meant for paths StoredNameProblem takes.
std::string StoredEntryName(std::string_view path);

// True for a name written on Windows.
bool IsWindowsName(std::string_view stored);

// The stored name as a native path (see above). In the Windows build its parts are made ones
// Windows can hold (MakeWindowsLegal), and `madeLegal` tells whether that changed anything.
std::string NativeEntryName(std::string_view stored, bool* madeLegal = nullptr);
// The file-name part of the stored name's native path, for messages.
std::string EntryFileName(std::string_view stored);
// Turns each part of a '/'-separated name into one Windows can hold: '<>:"|?*' and control
// characters become '_'; trailing dots and blanks go ("." and ".." stay, a part left empty goes
// with its separator); a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an
// extension, any case) gets a leading '_'. True when the name changed.
bool MakeWindowsLegal(std::string& name);
// Whether NativeEntryName gives the stored name back unchanged (most names; in the Windows
// build it is never taken for granted).
bool IsNativeAsStored(std::string_view stored);

} // namespace vaultine
