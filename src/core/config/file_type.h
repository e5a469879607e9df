#pragma once
// The file association of "*.vaulx": a shared-MIME-info type and a desktop entry for the program,
// written per user under $XDG_DATA_HOME (no administrator rights needed).
#include <string>
#include <string_view>

namespace vaultine {

class Host;

inline constexpr const char* kMimeType = "application/x-vaultine";

// $XDG_DATA_HOME, else ~/.local/share; empty when the user has no home folder.
std::string DataHome();

// The desktop entry's Exec line for the program: the path quoted as desktop entries require,
// then the file argument.
std::string DesktopExecLine(std::string_view programPath);

// True for a program installed by a package: it lives in PREFIX/bin and PREFIX/share/applications
// holds its desktop entry.
bool InstalledWithPackage(std::string_view programPath);

// Writes the MIME type and the desktop entry (nothing for a program installed by a package, whose
// package brought both), then runs the desktop's database tools when they
// are installed (their absence is not an error). Reports 2034 naming the file it could not write,
// or that the user has no home folder.
// `iconSvg`, when given, becomes the entry's icon.
bool RegisterFileType(Host& host, std::string_view programPath, std::string_view iconSvg = {});

} // namespace vaultine
