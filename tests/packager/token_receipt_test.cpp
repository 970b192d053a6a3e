#include "packager/token_receipt.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vk {
namespace {

struct ReceiptCase
{
    std::uint64_t size;
    const char *text;

    friend void PrintTo(const ReceiptCase &c, std::ostream *os) { *os << c.size; }
};

class ReceiptTextTest : public testing::TestWithParam<ReceiptCase>
{
};

// The token system reads the size as "%d" of a 32-bit value has always written it: sizes of
// 2 GiB and more come out negative, and the bits above 32 are not there.
TEST_P(ReceiptTextTest, IsTheLow32BitsAsASignedDecimal)
{
    EXPECT_EQ(ReceiptText(GetParam().size), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReceiptTextTest,
                         testing::Values(ReceiptCase{0, "0"}, ReceiptCase{987, "987"},
                                         ReceiptCase{2147483646, "2147483646"},
                                         ReceiptCase{2147483647, "2147483647"},
                                         ReceiptCase{2147483648, "-2147483648"},
                                         ReceiptCase{2147483649, "-2147483647"},
                                         ReceiptCase{4294967294, "-2"},
                                         ReceiptCase{4294967295, "-1"},
                                         ReceiptCase{4294967296, "0"}, ReceiptCase{4294967297, "1"},
                                         ReceiptCase{6442450944, "-2147483648"}),
                         [](const auto &info) { return std::to_string(info.param.size); });

} // namespace
} // namespace vk
