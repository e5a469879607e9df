#include "core/app/command_line.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace vaultine {

namespace {

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

// Leading blanks, an optional sign, digits up to the first non-digit; a value without any digit
// reads as -1, which is out of range like any other bad value.
long ReadNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return -1;
    long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000)
        value = value * 10 + (text[i++] - '0');
    return negative ? -value : value;
}

} // namespace

CommandLine ParseCommandLine(std::string_view line) {
    CommandLine result;
    std::vector<std::string> words = SplitWords(line);
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        if (word.size() < 2 || word[0] != '-')
            break;
        if (word == "--")
            break;
        // Letters of one word are read in turn, as the classic parser does ("-lp3").
        bool stop = false;
        for (std::size_t c = 1; c < word.size() && !stop; ++c) {
            char option = word[c];
            if (option == 'l')
                continue;
            if (option != 'd' && option != 'p')
                return result;
            std::string value;
            if (c + 1 < word.size())
                value = word.substr(c + 1);
            else if (w + 1 < words.size())
                value = words[++w];
            else
                return result; // a missing value ends the options
            if (option == 'd')
                return result;
            long n = ReadNumber(value);
            result.pageSliderStart = n >= 0 && n <= 10 ? static_cast<int>(n) : 5;
            stop = true;
        }
    }
    return result;
}

} // namespace vaultine
