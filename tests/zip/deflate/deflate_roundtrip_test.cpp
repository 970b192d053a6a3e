// Every input of a table inflates back through zlib, whatever the input's split into reads.
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "deflate_harness.h"
#include "stream_reader.h"
#include "test_data.h"
#include "zlib_inflate.h"

namespace vk::test {
namespace {

#ifdef VK_DEFLATE_SANITIZED
// Only LargeMixedFile uses this size: 6u << 20 is 6291456 bytes here, against 52428800 in other
// builds.
constexpr std::size_t kLargeMixedSize = 6u << 20; // the full size takes minutes unoptimised
#else
constexpr std::size_t kLargeMixedSize = 50u << 20;
#endif

// One row of the table: name labels the instantiated tests through the naming lambda below, so it
// must stay a valid test-name suffix of letters, digits and underscores; make builds the input
// anew in each test that calls it.
struct RoundTripCase
{
    std::string name;
    std::function<ByteVector()> make;

    // Found by argument-dependent lookup, it makes gtest print only the case name for a failing
    // parameter instead of the object's bytes.
    friend void PrintTo(const RoundTripCase &c, std::ostream *os) { *os << c.name; }
};

// Empty fixture: it only ties the TEST_P bodies below to RoundTripCase parameters.
class RoundTripTest : public testing::TestWithParam<RoundTripCase>
{
};

// Shared checks for one compression: no failure, a size matching the collected bytes, all input
// consumed, then a zlib inflate that must give the input back. Its ASSERTs return only from this
// helper, so a caller's loop goes on after a failure here.
void ExpectRoundTrip(const ByteVector &input, const CompressResult &result)
{
    ASSERT_EQ(result.failure, nullptr) << result.failure;
    ASSERT_EQ(result.size, result.bytes.size());
    EXPECT_EQ(result.bytes_read, input.size());
    const auto inflated = ZlibInflate(result.bytes);
    ASSERT_TRUE(inflated.has_value()) << "zlib rejects the stream";
    ASSERT_EQ(inflated->size(), input.size());
    EXPECT_TRUE(*inflated == input) << "inflated bytes differ";
}

// Compress with default options must round-trip and report exactly kDeflateFlagMaximum in
// result.flags.
TEST_P(RoundTripTest, InflatesBackAtLevel8)
{
    const ByteVector input = GetParam().make();
    const CompressResult result = Compress(input);
    ExpectRoundTrip(input, result);
    EXPECT_EQ(result.flags, kDeflateFlagMaximum);
}

// Cross-checks with the independent reader: same output, and the final block must end inside the
// stream's last byte. Bits round up to bytes, e.g. (1234 + 7) / 8 = 155, so any whole byte after
// the final block fails.
TEST_P(RoundTripTest, OurReaderAgreesWithZlib)
{
    const ByteVector input = GetParam().make();
    const CompressResult result = Compress(input);
    std::string error;
    const auto info = ReadStream(result.bytes, &error);
    ASSERT_TRUE(info.has_value()) << error;
    EXPECT_TRUE(info->output == input);
    EXPECT_EQ((info->bits_used + 7) / 8, result.bytes.size()) << "bytes after the final block";
}

// Levels 1 to 7, each on its own, every one checked through ExpectRoundTrip.
TEST_P(RoundTripTest, GreedyLevelsInflateBack)
{
    const ByteVector input = GetParam().make();
    for (int level = 1; level <= 7; ++level) {
        SCOPED_TRACE(level);
        CompressOptions options;
        options.level = level;
        ExpectRoundTrip(input, Compress(input, options));
    }
}

// Short reads of any size must not change a single output byte.
TEST_P(RoundTripTest, ShortReadsGiveTheSameBytes)
{
    const ByteVector input = GetParam().make();
    const CompressResult whole = Compress(input);
    // Each splitter gets the read call's index and the buffer capacity and returns how many bytes
    // to hand over: one per read, a cycle 1 to 7, 4093 on every third call and 261 otherwise, half
    // the capacity, and a multiplicative spread below 40000 (call 1 gives 2654435761 % 40000 =
    // 35761).
    const std::function<std::uint32_t(std::size_t, std::uint32_t)> splits[] = {
            [](std::size_t, std::uint32_t) { return 1u; },
            [](std::size_t call, std::uint32_t) {
                return static_cast<std::uint32_t>(1 + call % 7);
            },
            [](std::size_t call, std::uint32_t) {
                return static_cast<std::uint32_t>(call % 3 == 0 ? 4093 : 261);
            },
            [](std::size_t, std::uint32_t capacity) { return capacity / 2; },
            [](std::size_t call, std::uint32_t) {
                return static_cast<std::uint32_t>((call * 2654435761u) % 40000);
            },
    };
    for (std::size_t s = 0; s < std::size(splits); ++s) {
        SCOPED_TRACE(s);
        // Among the table's inputs only Zeros, at 1000000 bytes, is over this bound; Random at
        // exactly 300000 still runs the one-byte split.
        if (s == 0 && input.size() > 300000)
            continue; // one byte per read: a million callbacks prove nothing more
        CompressOptions options;
        options.chunk = splits[s];
        // Splits 1 and 3 run with end_with_minus_one set, the others without it.
        options.end_with_minus_one = s % 2 == 1;
        const CompressResult split = Compress(input, options);
        ASSERT_EQ(split.failure, nullptr);
        // Every split must reproduce the default-options stream exactly, in length and bytes.
        EXPECT_EQ(split.size, whole.size);
        EXPECT_TRUE(split.bytes == whole.bytes);
    }
}

// The archive writer keeps one context for all entries; earlier entries leave no trace. Nor does
// where the context lives: in ordinary memory or on huge pages.
TEST_P(RoundTripTest, ReusedContextGivesTheSameBytes)
{
    const ByteVector input = GetParam().make();
    const CompressResult fresh = Compress(input);
    // Each memory kind gets its own context, first fed two unrelated entries totalling 170000
    // bytes whose results are discarded; only the third compression, of the case input, is
    // compared with the stream from a separate Compress(input).
    for (const DeflateMemory memory : {DeflateMemory::Ordinary, DeflateMemory::Large}) {
        DeflateContextPtr context(deflate_alloc(memory));
        (void)Compress(*context, TextBytes(100000, 99));
        (void)Compress(*context, RandomBytes(70000, 98));
        const CompressResult reused = Compress(*context, input);
        EXPECT_EQ(reused.failure, nullptr);
        EXPECT_TRUE(reused.bytes == fresh.bytes) << (memory == DeflateMemory::Large ? "large" : "");
    }
}

// A large file of mixed content: many windows, slides and blocks of every type.
TEST(RoundTrip, LargeMixedFile)
{
    const ByteVector input = MixedBytes(kLargeMixedSize, 12);
    ExpectRoundTrip(input, Compress(input));
}

// Several cases sit side by side around one size or period (32506 and 32507, 65273 to 65275), so
// an off-by-one there shows as a single failing name; Empty, OneByte and TwoBytes are shorter than
// deflate's 3-byte minimum match, and ThreeSame is exactly that long.
INSTANTIATE_TEST_SUITE_P(
        Inputs, RoundTripTest,
        testing::Values(RoundTripCase{"Empty", [] { return ByteVector{}; }},
                        RoundTripCase{"OneByte", [] { return ByteVector{0x61}; }},
                        RoundTripCase{"TwoBytes",
                                      [] {
                                          return ByteVector{0x00, 0xFF};
                                      }},
                        RoundTripCase{"ThreeSame", [] { return Repeated(3, 'x'); }},
                        RoundTripCase{"Text", [] { return TextBytes(200000, 1); }},
                        RoundTripCase{"Random", [] { return RandomBytes(300000, 2); }},
                        RoundTripCase{"Zeros", [] { return Repeated(1000000, 0); }},
                        RoundTripCase{"PeriodNear32506", [] { return Periodic(200000, 32500, 3); }},
                        RoundTripCase{"Period32506", [] { return Periodic(200000, 32506, 4); }},
                        RoundTripCase{"Period32507", [] { return Periodic(200000, 32507, 5); }},
                        RoundTripCase{"Text65273", [] { return TextBytes(65273, 6); }},
                        RoundTripCase{"Text65274", [] { return TextBytes(65274, 7); }},
                        RoundTripCase{"Text65275", [] { return TextBytes(65275, 8); }},
                        RoundTripCase{"Random65274", [] { return RandomBytes(65274, 9); }},
                        RoundTripCase{"Mixed131072", [] { return MixedBytes(131072, 10); }},
                        RoundTripCase{"LengthLimitRepair", [] { return FibonacciDistances(2); }}),
        [](const auto &testInfo) { return testInfo.param.name; });

} // namespace
} // namespace vk::test
