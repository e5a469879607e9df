#pragma once

// Reading the published test vectors kept under tests/data/crypto: one vector a line, fields
// separated by blanks, a field in double quotes may hold blanks, '#' starts a comment line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vaultine::test {

struct VectorLine {
    int lineNumber = 0;
    std::vector<std::string> fields;
};

// All vector lines of tests/data/crypto/<name>; fails the current test when the file is missing.
std::vector<VectorLine> ReadVectorFile(const std::string& name);

std::vector<std::uint8_t> HexBytes(std::string_view hex);
std::string HexText(const std::uint8_t* bytes, std::size_t count);

inline std::string HexText(const std::vector<std::uint8_t>& bytes) {
    return HexText(bytes.data(), bytes.size());
}

} // namespace vaultine::test
