/*
 * Turns published test vectors into data that tests can use, and bytes back into text.
 * ReadVectorFile splits the lines into fields of plain text, and a test passes the hexadecimal
 * ones on to HexBytes. Bad input is recorded as a non-fatal GoogleTest failure and work goes on,
 * so callers still get a result.
 */
#include "core/crypto/vector_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vaultine::test {
namespace {

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '"') {
            // Without a closing quote, end is npos and substr stops at the end of the line, so the
            // rest becomes the field. Two adjacent quotes give an empty field.
            const std::size_t end = line.find('"', i + 1);
            fields.push_back(line.substr(i + 1, end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            const std::size_t end = line.find_first_of(" \t\r", i);
            fields.push_back(line.substr(i, end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return fields;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    ADD_FAILURE() << "not a hexadecimal digit: " << c;
    return 0;
}

} // namespace

std::vector<VectorLine> ReadVectorFile(const std::string& name) {
    const std::string path = std::string(VAULTINE_TEST_DATA_DIR) + "/crypto/" + name;
    std::ifstream file(path);
    // After a failed open the loop reads nothing and the list comes back empty, so a caller has to
    // check its size before indexing.
    EXPECT_TRUE(file.is_open()) << "cannot open " << path;
    std::vector<VectorLine> lines;
    std::string line;
    // Skipped lines are counted too, so the number matches the one an editor shows.
    for (int number = 1; std::getline(file, line); ++number) {
        std::vector<std::string> fields = SplitFields(line);
        if (!fields.empty() && fields[0][0] != '#') {
            lines.push_back({number, std::move(fields)});
        }
    }
    return lines;
}

std::vector<std::uint8_t> HexBytes(std::string_view hex) {
    EXPECT_EQ(hex.size() % 2, 0u) << hex;
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The first digit is the high half: "1F" gives 1 * 16 + 15 = 31.
        bytes[i] = static_cast<std::uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
    }
    return bytes;
}

std::string HexText(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

} // namespace vaultine::test
