/*
 * Runs PrintableName over a table of raw names, each case naming itself through `what`, and
 * compares with the exact expected text. The cases show control bytes, delete and NUL written as a
 * backslash, x and two lowercase hex digits, and a literal backslash doubled so it cannot pass for
 * an escape. Well-formed multi-byte sequences are kept, while the c1_control bytes and each
 * malformed sequence are escaped byte by byte.
 */
#include "text/printable_name.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

struct NameCase
{
    const char *what;
    // Built as std::string so an embedded NUL survives when given with its length, as in the nul
    // case.
    std::string raw;
    std::string printed;
};

class PrintableNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PrintableNameTest, PrintsOnePieceOfOneLine)
{
    EXPECT_EQ(PrintableName(GetParam().raw), GetParam().printed);
}

// The c1_control input is split after \x9b because a hex escape would otherwise swallow the
// following 2.
INSTANTIATE_TEST_SUITE_P(
        Names, PrintableNameTest,
        ::testing::Values(NameCase{"plain", "images/logo.png", "images/logo.png"},
                          NameCase{"empty", "", ""},
                          NameCase{"line_break", "evil\nvkpack: build succeeded",
                                   "evil\\x0avkpack: build succeeded"},
                          NameCase{"escape_sequence", "a\x1b]0;pwned\x07z", "a\\x1b]0;pwned\\x07z"},
                          NameCase{"backslash_doubled", "a\\x41", "a\\\\x41"},
                          NameCase{"delete", "a\x7f", "a\\x7f"},
                          NameCase{"nul", std::string("a\0b", 3), "a\\x00b"},
                          NameCase{"utf8_kept", "caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80",
                                   "caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80"},
                          NameCase{"c1_control",
                                   "a\xc2\x9b"
                                   "2J",
                                   "a\\xc2\\x9b2J"},
                          NameCase{"latin1_byte", "caf\xe9", "caf\\xe9"},
                          NameCase{"overlong_slash", "\xc0\xaf", "\\xc0\\xaf"},
                          NameCase{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                          NameCase{"above_unicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                          NameCase{"truncated_sequence", "\xe2\x82", "\\xe2\\x82"},
                          NameCase{"stray_continuation", "\x80z", "\\x80z"}),
        [](const auto &testInfo) { return std::string(testInfo.param.what); });

} // namespace
} // namespace vk
