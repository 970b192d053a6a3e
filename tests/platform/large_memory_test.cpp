#include "platform/large_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace vk::platform {
namespace {

// Sizes below, at and above a huge page: each block is aligned to 2 MiB, zeroed, usable to its
// last byte, and several held at once do not overlap.
TEST(LargeMemory, AlignedZeroedAndSeparate)
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::vector<std::size_t> sizes{1, 1100000, kHugePage, kHugePage + 1};
    std::vector<void *> blocks;
    for (const std::size_t size : sizes) {
        auto *bytes = static_cast<std::uint8_t *>(AllocateLargeMemory(size));
        ASSERT_NE(bytes, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % kHugePage, 0u) << size;
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[size - 1], 0);
        std::memset(bytes, 0xA5, size);
        blocks.push_back(bytes);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto *bytes = static_cast<const std::uint8_t *>(blocks[i]);
        EXPECT_EQ(bytes[0], 0xA5) << "another block wrote over block " << i;
        EXPECT_EQ(bytes[sizes[i] - 1], 0xA5) << "another block wrote over block " << i;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        FreeLargeMemory(blocks[i], sizes[i]);
    FreeLargeMemory(nullptr, 1);
}

} // namespace
} // namespace vk::platform
