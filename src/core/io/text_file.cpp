/*
 * Reads text files character by character through stdio, leaving the stream at the start of the
 * next line after each read.
 */
#include "core/io/text_file.h"

namespace vaultine {

std::optional<std::string> ReadTextLine(std::FILE* file, std::size_t size) {
    std::string line;
    int c = std::fgetc(file);
    if (c == EOF)
        return std::nullopt;
    for (; c != EOF; c = std::fgetc(file)) {
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = std::fgetc(file);
            // A lone "\r" ends the line too, so the character read to look for "\n" belongs to the
            // next line and goes back.
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
            break;
        }
        if (line.size() < size)
            line += static_cast<char>(c);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

long CountTextLines(std::FILE* file) {
    std::rewind(file);
    long count = 0;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        count += c == '\n';
    std::rewind(file);
    // Five "\n" give 3; fewer than two give a negative result.
    return count - 2;
}

} // namespace vaultine
