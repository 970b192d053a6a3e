// Faults from outside: an output that stops accepting bytes, odd reads, bad levels; and the
// promises about how output is handed over.
#include <algorithm>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

#include "deflate_harness.h"
#include "test_data.h"
#include "zip/deflate/bit_writer.h"
#include "zip/deflate/block_coder.h"
#include "zlib_inflate.h"

namespace vk::test {
namespace {

struct RefusalCase
{
    const char *name;
    ByteVector input;

    friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }
};

class OutputRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

// write_output accepts N bytes in whole chunks, then refuses. The compressor must never write
// past its buffer (the harness checks guard bytes behind it, and AddressSanitizer watches), must
// offer nothing more after the refusal, and must report the failure.
TEST_P(OutputRefusalTest, FailsTheEntryWithoutOverrunningTheBuffer)
{
    const ByteVector &input = GetParam().input;
    const CompressResult full = Compress(input);
    ASSERT_EQ(full.failure, nullptr);
    for (const std::size_t accept :
         {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{16383},
          std::size_t{16384}, std::size_t{16385}, std::size_t{40000}, full.bytes.size() - 1}) {
        if (accept >= full.bytes.size())
            continue;
        SCOPED_TRACE(accept);
        CompressOptions options;
        options.accept_bytes = accept;
        const CompressResult cut = Compress(input, options);
        ASSERT_NE(cut.failure, nullptr);
        EXPECT_STREQ(cut.failure, "write failed");
        EXPECT_EQ(cut.refused_calls, 1u);
        EXPECT_LE(cut.bytes.size(), accept);
        ASSERT_LE(cut.bytes.size(), full.bytes.size());
        EXPECT_TRUE(std::equal(cut.bytes.begin(), cut.bytes.end(), full.bytes.begin()))
                << "what was accepted is not the start of the stream";
        // Output appears only as blocks end; a refusal early in a long entry ends the reading.
        if (input.size() >= 1000000 && accept <= 40000) {
            EXPECT_LT(cut.bytes_read, input.size()) << "kept reading after the output failed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, OutputRefusalTest,
                         testing::Values(RefusalCase{"Text", TextBytes(300000, 31)},
                                         RefusalCase{"Random", RandomBytes(150000, 32)},
                                         RefusalCase{"Mixed", MixedBytes(1500000, 33)},
                                         RefusalCase{"Small", ByteVector{'h', 'e', 'l', 'l', 'o'}}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// The archive writer keeps its context after a failed entry; the next entry must not suffer.
TEST(OutputRefusal, NextEntryOnTheSameContextIsUnaffected)
{
    const ByteVector input = MixedBytes(300000, 34);
    const CompressResult fresh = Compress(input);
    DeflateContextPtr context(deflate_alloc());
    CompressOptions refusing;
    refusing.accept_bytes = 20000;
    ASSERT_NE(Compress(*context, input, refusing).failure, nullptr);
    const CompressResult next = Compress(*context, input);
    EXPECT_EQ(next.failure, nullptr);
    EXPECT_TRUE(next.bytes == fresh.bytes);
}

// Coded output leaves in full 16384-byte buffers; each stored block goes out as its header byte,
// its length pair, and its data straight from the window.
TEST(OutputChunks, FullBuffersAndStoredDataFromTheWindow)
{
    const CompressResult text = Compress(TextBytes(400000, 35));
    ASSERT_GT(text.chunk_sizes.size(), 2u);
    for (std::size_t n = 0; n + 1 < text.chunk_sizes.size(); ++n) {
        EXPECT_EQ(text.chunk_sizes[n], kOutputBufferSize) << n;
        EXPECT_TRUE(text.chunk_from_buffer[n]);
    }

    const ByteVector input = RandomBytes(100000, 36);
    const CompressResult random = Compress(input);
    ASSERT_EQ(random.chunk_sizes.size() % 3, 0u);
    std::size_t covered = 0;
    for (std::size_t n = 0; n < random.chunk_sizes.size(); n += 3) {
        EXPECT_EQ(random.chunk_sizes[n], 1u);
        EXPECT_EQ(random.chunk_sizes[n + 1], 4u);
        EXPECT_TRUE(random.chunk_from_buffer[n]);
        EXPECT_TRUE(random.chunk_from_buffer[n + 1]);
        EXPECT_FALSE(random.chunk_from_buffer[n + 2]);
        covered += random.chunk_sizes[n + 2];
    }
    EXPECT_EQ(covered, input.size());
}

struct LevelCase
{
    int level;
    const char *failure;
    std::uint16_t flags;

    friend void PrintTo(const LevelCase &c, std::ostream *os) { *os << "level " << c.level; }
};

class LevelTest : public testing::TestWithParam<LevelCase>
{
};

// Levels outside 1 to 8 are recorded as a failure; compression still runs and its output is
// still a valid stream.
TEST_P(LevelTest, RecordsBadLevelsAndMarksTheFlags)
{
    const LevelCase &c = GetParam();
    const ByteVector input = TextBytes(100000, 37);
    CompressOptions options;
    options.level = c.level;
    const CompressResult result = Compress(input, options);
    if (c.failure == nullptr)
        EXPECT_EQ(result.failure, nullptr);
    else
        EXPECT_STREQ(result.failure, c.failure);
    EXPECT_EQ(result.flags, c.flags);
    const auto inflated = ZlibInflate(result.bytes);
    ASSERT_TRUE(inflated.has_value());
    EXPECT_TRUE(*inflated == input);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest,
                         testing::Values(LevelCase{1, nullptr, kDeflateFlagFast},
                                         LevelCase{2, nullptr, kDeflateFlagFast},
                                         LevelCase{3, nullptr, 0}, LevelCase{5, nullptr, 0},
                                         LevelCase{7, nullptr, 0},
                                         LevelCase{8, nullptr, kDeflateFlagMaximum},
                                         LevelCase{0, "bad pack level", kDeflateFlagFast},
                                         LevelCase{9, "bad pack level", kDeflateFlagMaximum},
                                         LevelCase{-3, "bad pack level", kDeflateFlagFast},
                                         LevelCase{100, "bad pack level", kDeflateFlagMaximum}),
                         [](const auto &testInfo) {
                             const int level = testInfo.param.level;
                             return (level < 0 ? "Minus" + std::to_string(-level)
                                               : std::to_string(level));
                         });

// -1 from the very first read is an empty entry.
TEST(Reads, MinusOneAtOnceIsAnEmptyEntry)
{
    CompressOptions options;
    options.end_with_minus_one = true;
    const CompressResult result = Compress(ByteVector{}, options);
    EXPECT_EQ(result.bytes, (ByteVector{0x03, 0x00}));
    EXPECT_EQ(result.size, 2u);
}

// Two contexts share nothing: compressing on two threads at once gives each its own bytes.
TEST(Threads, TwoContextsCompressAtOnce)
{
    const ByteVector a = TextBytes(2000000, 38);
    const ByteVector b = MixedBytes(2000000, 39);
    const CompressResult alone_a = Compress(a);
    const CompressResult alone_b = Compress(b);
    CompressResult together_a, together_b;
    std::thread ta([&] { together_a = Compress(a); });
    std::thread tb([&] { together_b = Compress(b); });
    ta.join();
    tb.join();
    EXPECT_TRUE(together_a.bytes == alone_a.bytes);
    EXPECT_TRUE(together_b.bytes == alone_b.bytes);
}

void Discard(void *, const std::uint8_t *, std::uint32_t *size)
{
    *size = 0;
}

// put_bits takes 1 to 15 bits; anything else is recorded and does not corrupt the stream's
// count of bits.
TEST(BitWriter, RejectsInvalidLengths)
{
    DeflateContextPtr context(deflate_alloc());
    DeflateContext &z = *context;
    std::vector<std::uint8_t> buffer(kOutputBufferSize);
    z.write_output = Discard;
    for (const int length : {0, 16, -1, 40}) {
        SCOPED_TRACE(length);
        z.failure = nullptr;
        bits_init(z, buffer.data(), kOutputBufferSize, true);
        put_bits(z, 1, length);
        EXPECT_STREQ(z.failure, "invalid length");
    }
    z.failure = nullptr;
    bits_init(z, buffer.data(), kOutputBufferSize, true);
    for (int length = 1; length <= 15; ++length)
        put_bits(z, (1u << length) - 1, length);
    EXPECT_EQ(z.failure, nullptr);
    EXPECT_EQ(z.bits.bits_written, 120u);
}

// A match that no caller may tally (too far, too long) is recorded, not trusted.
TEST(BlockCoder, RejectsImpossibleMatches)
{
    struct Case
    {
        std::uint32_t distance, length_minus_3;
        bool valid;
    };
    DeflateContextPtr context(deflate_alloc());
    DeflateContext &z = *context;
    std::vector<std::uint8_t> buffer(kOutputBufferSize);
    z.write_output = Discard;
    for (const Case c : {Case{1, 0, true}, Case{32506, 255, true}, Case{32507, 0, false},
                         Case{40000, 0, false}, Case{1, 256, false}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.length_minus_3);
        deflate_begin_entry(z);
        bits_init(z, buffer.data(), kOutputBufferSize, true);
        std::uint16_t attributes = 0;
        ct_init(z, &attributes);
        (void)ct_tally(z, c.distance, c.length_minus_3);
        if (c.valid)
            EXPECT_EQ(z.failure, nullptr);
        else
            EXPECT_STREQ(z.failure, "ct_tally: bad match");
    }
}

} // namespace
} // namespace vk::test
