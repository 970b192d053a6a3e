/*
 * Tests that BuildContentIndex lays out a fixed record: a 16-byte head holding the expiry date
 * bytes, the date status at offset 8 and the token flag at offset 12, followed by the viewer
 * password bytes, up to 128 bytes in all. Parameterized cases compare whole records byte for byte.
 * The other tests check the 112-byte password limit, a round trip through DecodeContentIndex, and
 * that records shorter than the head or longer than 128 bytes are refused.
 */
#include "packager/content_index.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vk {
namespace {

// Copies the record's byte span into a vector so that gtest can compare it with the expected bytes
// and print both on failure.
std::vector<std::uint8_t> Bytes(const ContentIndex &index)
{
    const auto span = index.Bytes();
    return {span.begin(), span.end()};
}

DateValue At(int y, int mo, int d, int h, int mi, int s)
{
    return MakeDateValue({y, mo, d, h, mi, s});
}

struct IndexCase
{
    std::string_view name;
    DateValue expiry;
    std::int32_t token;
    std::string password;
    std::vector<std::uint8_t> expected;

    // Lets gtest print only the case name when a case fails, instead of dumping every field.
    friend void PrintTo(const IndexCase &c, std::ostream *os) { *os << c.name; }
};

class ContentIndexBytesTest : public testing::TestWithParam<IndexCase>
{
};

TEST_P(ContentIndexBytesTest, MatchesExactBytes)
{
    const IndexCase &c = GetParam();
    const auto index = BuildContentIndex(c.expiry, c.token, c.password);
    ASSERT_TRUE(index);
    EXPECT_EQ(Bytes(*index), c.expected);
}

// Builds the expected 16-byte head: the given date bytes, zero-padded to 16, with the token at
// offset 12. For example, Head({}, 1) gives twelve zeros, then 1, then three zeros.
std::vector<std::uint8_t> Head(std::vector<std::uint8_t> date, std::uint8_t token)
{
    std::vector<std::uint8_t> bytes = std::move(date);
    bytes.resize(16, 0);
    bytes[12] = token;
    return bytes;
}

// The last argument names each instantiation after IndexCase::name, so every name must consist
// only of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
        Cases, ContentIndexBytesTest,
        testing::Values(IndexCase{"token_without_expiry", {}, 1, "", Head({}, 1)},
                        IndexCase{"empty_password_without_expiry", {}, 0, "", Head({}, 0)},
                        IndexCase{"token_expiring_afternoon", At(2027, 1, 31, 14, 30, 0), 1, "",
                                  Head({0x55, 0x55, 0x55, 0x55, 0x53, 0xAA, 0xE6, 0x40}, 1)},
                        IndexCase{"token_expiring_midnight", At(2027, 1, 31, 0, 0, 0), 1, "",
                                  Head({0x00, 0x00, 0x00, 0x00, 0x40, 0xAA, 0xE6, 0x40}, 1)},
                        IndexCase{"password_follows_head",
                                  {},
                                  0,
                                  "ab\xE9",
                                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0xE9}},
                        IndexCase{"invalid_status_is_stored",
                                  {0.0, kDateInvalid},
                                  0,
                                  "",
                                  {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
                        IndexCase{"null_status_is_stored",
                                  {0.0, kDateNull},
                                  1,
                                  "",
                                  {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(ContentIndexTest, LargestPasswordFillsTheWholeArea)
{
    const std::string password(112, 'p');
    const auto index = BuildContentIndex({}, 0, password);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size, 128u);
    // The password starts right after the 16-byte head, so 16 + 112 fills the 128-byte record
    // exactly.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(index->area.data()) + 16, 112), password);
}

TEST(ContentIndexTest, LongerPasswordIsRefusedNotCut)
{
    // A 113-byte password would need a 129-byte record, so the build returns nothing rather than a
    // truncated password.
    EXPECT_FALSE(BuildContentIndex({}, 0, std::string(113, 'p')));
}

TEST(ContentIndexTest, DecodesWhatItBuilds)
{
    const DateValue expiry = At(2030, 6, 15, 8, 5, 9);
    const auto index = BuildContentIndex(expiry, 0, "secret");
    ASSERT_TRUE(index);
    const auto decoded = DecodeContentIndex(index->Bytes());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->expiry.value, expiry.value);
    EXPECT_EQ(decoded->expiry.status, kDateValid);
    EXPECT_EQ(decoded->tokenProtected, 0);
    EXPECT_EQ(decoded->viewerPassword, "secret");
}

TEST(ContentIndexTest, DecodeRefusesRecordsOfImpossibleLength)
{
    // 15 bytes is one short of the head, and 129 is one past the largest record.
    const std::vector<std::uint8_t> shortRecord(15), longRecord(129);
    EXPECT_FALSE(DecodeContentIndex(shortRecord));
    EXPECT_FALSE(DecodeContentIndex(longRecord));
}

} // namespace
} // namespace vk
