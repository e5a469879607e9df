#pragma once
// Stored entry names made native, and where an entry lands when restored. Names written on
// Windows (a drive and colon, "\\server\share", or backslashes without a slash) use '\' as their
// separator and lose their drive or the two backslashes of a network name (whose server and share
// become folders), so they always land below the output folder; a name that is not
// valid UTF-8 is read as Windows-1252.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaultine {

bool IsValidUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);

// True for a name written on Windows.
bool IsWindowsName(std::string_view stored);

// The stored name as a native path (see above).
std::string NativeEntryName(std::string_view stored);
// Whether NativeEntryName gives the stored name back unchanged (most names).
bool IsNativeAsStored(std::string_view stored);

// The output path of an entry: the output folder joined with the native name's kept part (from
// `offset`). Nothing when the kept part is empty, ends in a separator, or would leave the output
// folder; an absolute kept part stays where it is only in complete mode (`allowAbsolute`).
std::optional<std::string> RestoredPath(std::string_view outputFolder, std::string_view nativeName,
                                        std::int32_t offset, bool allowAbsolute);

} // namespace vaultine
