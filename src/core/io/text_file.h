#pragma once
// Line reading for the program's text files (list files, filter files): any of the three line
// ends, trailing blanks dropped, lines longer than the caller's limit cut.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace vaultine {

// Reads up to a line end ("\n", "\r\n" or a lone "\r") or the end of the file, keeping at most
// `size` characters (the rest of a longer line is read and dropped), and removes trailing
// blanks. Nothing when the end of the file came before any character.
std::optional<std::string> ReadTextLine(std::FILE* file, std::size_t size);

// Rewinds, counts the "\n" characters, rewinds again; returns that count minus 2.
long CountTextLines(std::FILE* file);

} // namespace vaultine
