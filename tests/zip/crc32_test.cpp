/*
 * Checks Crc32Update against known answers, against a bit-at-a-time reference at every short
 * length and alignment and around the long-input lane sizes, across splits into chunks, and checks
 * Crc32Table entry by entry. Several checks pass a running CRC back in, so the result of one call
 * must work as the start of the next.
 */
#include "zip/crc32.h"

#include <cstdint>
#include <numeric>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vk {
namespace {

// A plain byte-at-a-time reference, straight from the definition, to hold the fast path against.
std::uint32_t ReferenceCrc(std::uint32_t crc, const std::uint8_t *p, std::size_t n)
{
    // Complement on entry and on exit, with the reflected polynomial 0xEDB88320 applied one bit
    // per step; the two complements let a finished CRC be passed back in as the start of a later
    // call.
    std::uint32_t c = ~crc;
    while (n--) {
        c ^= *p++;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

// Repeatable bytes from a linear congruential step, taking bits 23 to 30 of the 32-bit state for
// each byte.
std::vector<std::uint8_t> Pattern(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = 12345;
    for (auto &b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 23);
    }
    return v;
}

struct Crc32Case
{
    std::string_view name;
    std::string input;
    std::uint32_t expected;

    friend void PrintTo(const Crc32Case &c, std::ostream *os) { *os << c.name; }
};

class Crc32Test : public testing::TestWithParam<Crc32Case>
{
};

TEST_P(Crc32Test, MatchesKnownAnswer)
{
    const auto &c = GetParam();
    // Starting from 0 this is the standard CRC-32 of the input; "123456789" gives the usual check
    // value 0xCBF43926.
    EXPECT_EQ(Crc32Update(0, c.input.data(), c.input.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
        KnownAnswers, Crc32Test,
        testing::Values(Crc32Case{"empty", "", 0}, Crc32Case{"check", "123456789", 0xCBF43926},
                        Crc32Case{"a", "a", 0xE8B7BE43},
                        Crc32Case{"fox", "The quick brown fox jumps over the lazy dog", 0x414FA339},
                        Crc32Case{"zeros32", std::string(32, '\0'), 0x190A55AD}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

// A zero length hands back the CRC as given, but a null pointer gives 0 whatever the length.
TEST(Crc32, ZeroLengthReturnsCrcUnchangedAndNullReturnsZero)
{
    const std::uint8_t byte = 0x5A;
    EXPECT_EQ(Crc32Update(0xDEADBEEF, &byte, 0), 0xDEADBEEFu);
    EXPECT_EQ(Crc32Update(0xDEADBEEF, nullptr, 0), 0u);
    EXPECT_EQ(Crc32Update(0xDEADBEEF, nullptr, 10), 0u);
}

TEST(Crc32, FastPathAgreesWithReferenceAtEveryLengthAndAlignment)
{
    const auto data = Pattern(200);
    // Offsets 0 to 7 start the data at every alignment, and the lengths run up to the end of the
    // 200 bytes.
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t n = 0; n + offset <= data.size(); ++n)
            ASSERT_EQ(Crc32Update(0x1234, data.data() + offset, n),
                      ReferenceCrc(0x1234, data.data() + offset, n))
                    << "offset " << offset << " length " << n;
}

TEST(Crc32, LongInputsAgreeWithReferenceAroundEveryLaneBoundary)
{
    // Inputs of a few kilobytes go through the multi-lane path; lengths and offsets around its
    // chunk sizes catch a wrong join of the lanes or a wrong hand-over to the tail loops.
    const auto data = Pattern(9000);
    for (std::size_t offset : {0u, 1u, 5u}) {
        for (std::size_t n :
             {2047u, 2048u, 2049u, 2055u, 2056u, 4095u, 4096u, 4097u, 6151u, 8192u, 8999u - 5u}) {
            ASSERT_EQ(Crc32Update(0xA5A5A5A5, data.data() + offset, n),
                      ReferenceCrc(0xA5A5A5A5, data.data() + offset, n))
                    << "offset " << offset << " length " << n;
        }
    }
}

TEST(Crc32, AnySplitIntoChunksGivesTheSameCrc)
{
    const auto data = Pattern(1000);
    const std::uint32_t whole = Crc32Update(0, data.data(), data.size());
    // The data is cut into three pieces, empty ones included, and the CRC carried through them
    // must match the one-call value.
    for (std::size_t first = 0; first <= 40; ++first)
        for (std::size_t second : {0u, 1u, 7u, 8u, 9u, 63u, 500u}) {
            std::uint32_t crc = Crc32Update(0, data.data(), first);
            crc = Crc32Update(crc, data.data() + first, second);
            crc = Crc32Update(crc, data.data() + first + second, data.size() - first - second);
            ASSERT_EQ(crc, whole) << first << "+" << second;
        }
}

TEST(Crc32, TableMatchesItsDefinition)
{
    for (std::uint32_t n = 0; n < 256; ++n) {
        const std::uint8_t byte = static_cast<std::uint8_t>(n);
        // The CRC of one byte from a zero register is the table entry, complemented around.
        EXPECT_EQ(Crc32Table[n], ~ReferenceCrc(0xFFFFFFFFu, &byte, 1)) << n;
    }
}

} // namespace
} // namespace vk
