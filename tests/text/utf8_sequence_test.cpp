/*
 * Checks Utf8SequenceLength on single strings. The expected value is the byte length of a
 * well-formed sequence starting at `at`, or 0 when none starts there, including a continuation
 * byte, a sequence cut short by the end or by another byte, and `at` equal to the size. Only the
 * sequence at `at` is measured, so bytes after it do not change the answer.
 */
#include "text/utf8_sequence.h"

#include <string>

#include <gtest/gtest.h>

namespace vk {
namespace {

struct SequenceCase
{
    const char *what;
    // Built as std::string so the nul case can hold its single zero byte, which a plain literal
    // would end at.
    std::string text;
    // A byte index into text; it may equal text's size.
    std::size_t at;
    // Control bytes, delete and NUL count as one-byte sequences here, so the length alone says
    // nothing about whether a byte is printable.
    std::size_t length;
};

class Utf8SequenceTest : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(Utf8SequenceTest, MeasuresTheSequenceAtThePosition)
{
    // Index 1 of a three-byte sequence gives 0: a continuation byte is not measured back to its
    // lead.
    EXPECT_EQ(Utf8SequenceLength(GetParam().text, GetParam().at), GetParam().length);
}

// The edges of each length and of each form RFC 3629 rules out, one byte either side.
INSTANTIATE_TEST_SUITE_P(
        Sequences, Utf8SequenceTest,
        ::testing::Values(SequenceCase{"ascii", "a", 0, 1},
                          SequenceCase{"nul", std::string("\0", 1), 0, 1},
                          SequenceCase{"control", "\x1b", 0, 1},
                          SequenceCase{"delete", "\x7f", 0, 1},
                          SequenceCase{"two_bytes_lowest", "\xc2\x80", 0, 2},
                          SequenceCase{"two_bytes_highest", "\xdf\xbf", 0, 2},
                          SequenceCase{"three_bytes", "\xe2\x82\xac", 0, 3},
                          SequenceCase{"three_bytes_lowest", "\xe0\xa0\x80", 0, 3},
                          SequenceCase{"below_surrogates", "\xed\x9f\xbf", 0, 3},
                          SequenceCase{"above_surrogates", "\xee\x80\x80", 0, 3},
                          SequenceCase{"four_bytes", "\xf0\x9f\x98\x80", 0, 4},
                          SequenceCase{"four_bytes_lowest", "\xf0\x90\x80\x80", 0, 4},
                          SequenceCase{"highest_code_point", "\xf4\x8f\xbf\xbf", 0, 4},
                          SequenceCase{"at_a_later_position", "ab\xc3\xa9z", 2, 2},
                          SequenceCase{"followed_by_more", "\xc3\xa9\xc3\xa9", 0, 2},
                          SequenceCase{"stray_continuation", "\x80", 0, 0},
                          SequenceCase{"inside_a_sequence", "\xe2\x82\xac", 1, 0},
                          SequenceCase{"overlong_two_bytes_c0", "\xc0\xaf", 0, 0},
                          SequenceCase{"overlong_two_bytes_c1", "\xc1\xbf", 0, 0},
                          SequenceCase{"overlong_three_bytes", "\xe0\x9f\xbf", 0, 0},
                          SequenceCase{"overlong_four_bytes", "\xf0\x8f\xbf\xbf", 0, 0},
                          SequenceCase{"surrogate_lowest", "\xed\xa0\x80", 0, 0},
                          SequenceCase{"surrogate_highest", "\xed\xbf\xbf", 0, 0},
                          SequenceCase{"above_unicode", "\xf4\x90\x80\x80", 0, 0},
                          SequenceCase{"lead_f5", "\xf5\x80\x80\x80", 0, 0},
                          SequenceCase{"lead_ff", "\xff", 0, 0},
                          SequenceCase{"latin1_byte_then_ascii", "\xe9z", 0, 0},
                          SequenceCase{"cut_short_at_the_end", "\xe2\x82", 0, 0},
                          SequenceCase{"cut_short_by_ascii", "\xf0\x9f\x98z", 0, 0},
                          SequenceCase{"bad_last_continuation", "\xe2\x82\xc0", 0, 0},
                          SequenceCase{"at_the_end", "ab", 2, 0}, SequenceCase{"empty", "", 0, 0}),
        [](const auto &testInfo) { return std::string(testInfo.param.what); });

} // namespace
} // namespace vk
