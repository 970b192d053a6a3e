#include "zip/little_endian.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace vk {
namespace {

constexpr std::array<std::uint8_t, 8> kBytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// The same answers at compile time (the byte loop) and at run time (one load or store), at an
// unaligned address.
static_assert(GetLe16(kBytes.data()) == 0x2301u);
static_assert(GetLe32(kBytes.data()) == 0x67452301u);
static_assert(GetLe64(kBytes.data()) == 0xEFCDAB8967452301u);

TEST(LittleEndianTest, ReadsAndWritesTheLowByteFirstAtAnyAlignment)
{
    std::array<std::uint8_t, 9> buffer{};
    std::uint8_t *odd = buffer.data() + 1;
    PutLe64(odd, 0xEFCDAB8967452301u);
    EXPECT_TRUE(std::equal(kBytes.begin(), kBytes.end(), odd));
    EXPECT_EQ(GetLe64(odd), 0xEFCDAB8967452301u);
    EXPECT_EQ(GetLe32(odd + 1), 0x89674523u);
    EXPECT_EQ(GetLe16(odd + 3), 0x8967u);

    buffer.fill(0);
    PutLe32(odd, 0x67452301u);
    PutLe16(odd + 4, 0xAB89u);
    EXPECT_TRUE(std::equal(kBytes.begin(), kBytes.begin() + 6, odd));
    EXPECT_EQ(odd[6], 0u);
}

} // namespace
} // namespace vk
