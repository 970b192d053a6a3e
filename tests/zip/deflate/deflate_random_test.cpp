// Random inputs, levels and read splits: every stream inflates back, and neither the split nor
// the entries compressed before on the same context change the bytes.
#include <gtest/gtest.h>

#include "deflate_harness.h"
#include "test_data.h"
#include "zlib_inflate.h"

namespace vk::test {
namespace {

ByteVector RandomInput(Rng &rng)
{
    // Mostly small sizes, where edge positions are dense, sometimes up to a few windows.
    static constexpr std::size_t kLimits[] = {16, 300, 5000, 70000, 300000};
    const std::size_t size = rng.Below(kLimits[rng.Below(std::size(kLimits))] + 1);
    switch (rng.Below(5)) {
    case 0:
        return TextBytes(size, rng.Next());
    case 1:
        return RandomBytes(size, rng.Next());
    case 2:
        return Periodic(size, 1 + rng.Below(300), rng.Next());
    case 3: {
        ByteVector bytes = RandomBytes(size, rng.Next());
        for (auto &b : bytes)
            b &= 0x03; // four values: short codes, many short matches
        return bytes;
    }
    default:
        return MixedBytes(size, rng.Next());
    }
}

TEST(RandomRoundTrip, ManySeeds)
{
    DeflateContextPtr reused(deflate_alloc());
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        Rng rng(seed);
        const ByteVector input = RandomInput(rng);
        CompressOptions options;
        options.level = 1 + static_cast<int>(rng.Below(8));
        const CompressResult whole = Compress(*reused, input, options);
        ASSERT_EQ(whole.failure, nullptr);
        ASSERT_EQ(whole.size, whole.bytes.size());
        const auto inflated = ZlibInflate(whole.bytes);
        ASSERT_TRUE(inflated.has_value());
        ASSERT_TRUE(*inflated == input) << "size " << input.size() << " level " << options.level;

        const std::uint64_t split_seed = rng.Next();
        const std::uint32_t largest = 1 + static_cast<std::uint32_t>(rng.Below(70000));
        options.chunk = [split_seed, largest](std::size_t call, std::uint32_t) {
            Rng split(split_seed + call);
            return static_cast<std::uint32_t>(1 + split.Below(largest));
        };
        options.end_with_minus_one = (seed & 1) != 0;
        const CompressResult split = Compress(input, options); // on a fresh context
        ASSERT_EQ(split.failure, nullptr);
        ASSERT_TRUE(split.bytes == whole.bytes)
                << "a fresh context or the read split changed the output";
    }
}

} // namespace
} // namespace vk::test
