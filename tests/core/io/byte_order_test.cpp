/*
 * Checks that the store and load helpers lay integers out in a fixed byte order, by looking at the
 * single bytes as well as reading the value back.
 */
#include "core/io/byte_order.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

namespace vaultine {
namespace {

TEST(ByteOrder, LittleEndianWordsLowByteFirst) {
    std::array<std::uint8_t, 8> b{};
    detail::StoreLe16(b.data(), 0x1234);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(detail::LoadLe16(b.data()), 0x1234);

    detail::StoreLe64(b.data(), 0x0102030405060708ull);
    EXPECT_EQ(b, (std::array<std::uint8_t, 8>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(detail::LoadLe64(b.data()), 0x0102030405060708ull);
    // Bytes 4 to 7 hold 4, 3, 2, 1, which is the high half of the stored word.
    EXPECT_EQ(detail::LoadLe32(b.data() + 4), 0x01020304u);
}

TEST(ByteOrder, BigEndianWordsHighByteFirst) {
    std::array<std::uint8_t, 4> b{};
    detail::StoreBe32(b.data(), 0xA1B2C3D4u);
    EXPECT_EQ(b, (std::array<std::uint8_t, 4>{0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(detail::LoadBe32(b.data()), 0xA1B2C3D4u);
}

} // namespace
} // namespace vaultine
