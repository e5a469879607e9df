#include "core/io/crc32.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

namespace vaultine {
namespace {

std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    std::uint32_t x = 12345;
    for (std::uint8_t& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
}

std::uint32_t Zlib(const std::uint8_t* d, std::size_t n) {
    return static_cast<std::uint32_t>(crc32_z(0, d, n));
}

// The check values stored in containers are zlib's CRC-32: the fast one must give the same value
// for every length (the vector code has separate paths for short tails and long runs) and when
// the data comes in pieces of any size.
TEST(Crc32, EqualsZlibForEveryLengthAndSplit) {
    const std::vector<std::uint8_t> data = Bytes(70000);
    for (std::size_t n :
         {0u, 1u, 7u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 256u, 1023u, 4096u, 65537u, 70000u})
        EXPECT_EQ(Crc32(0, data.data(), n), Zlib(data.data(), n)) << n;
    for (std::size_t split : {1u, 3u, 31u, 200u, 16384u, 69999u}) {
        std::uint32_t crc = 0;
        for (std::size_t at = 0; at < data.size(); at += split)
            crc = Crc32(crc, data.data() + at, std::min(split, data.size() - at));
        EXPECT_EQ(crc, Zlib(data.data(), data.size())) << split;
    }
    // The value of "123456789" every CRC-32 of this kind gives.
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(0, check, sizeof check), 0xCBF43926u);
}

} // namespace
} // namespace vaultine
