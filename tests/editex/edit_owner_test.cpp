/*
 * Checks the clamping that CEditExOwner applies in RemoveText, InsertText, InsertCharacter and
 * GetSelectedText, using MemoryEditOwner, which supplies only raw text and selection storage. Each
 * editing case must leave the expected text and write it back through SetTextSilently exactly
 * once, even when nothing changes, while the selection cases store an out-of-range selection
 * directly and read it back through the clamp.
 */
#include "ui/editex/edit_owner.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/editex/memory_edit_owner.h"

namespace vk {
namespace {

using test::MemoryEditOwner;

enum class Operation { Remove, Insert, InsertCharacter };

struct ClampCase
{
    std::string_view name;
    std::u16string text;
    Operation operation;
    std::int32_t index;
    std::int32_t count; // Remove only
    std::u16string inserted; // Insert only; InsertCharacter inserts its first unit
    std::u16string expected;

    friend void PrintTo(const ClampCase &c, std::ostream *os) { *os << c.name; }
};

class OwnerClampTest : public testing::TestWithParam<ClampCase>
{
};

// silentWrites must be 1 even for cases that change nothing, such as a negative count or an empty
// insert.
TEST_P(OwnerClampTest, ClampsAndAlwaysWritesBackOnce)
{
    const auto &c = GetParam();
    MemoryEditOwner owner(c.text, {0, 0});
    switch (c.operation) {
    case Operation::Remove:
        owner.RemoveText(c.index, c.count);
        break;
    case Operation::Insert:
        owner.InsertText(c.inserted, c.index);
        break;
    case Operation::InsertCharacter:
        owner.InsertCharacter(c.inserted.at(0), c.index);
        break;
    }
    EXPECT_EQ(owner.text, c.expected);
    EXPECT_EQ(owner.silentWrites, 1);
}

// Extremes that show index plus count and negative indexes cannot overflow.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Worked cases: index -4 with count 2 starts at 0 and still removes two units, "he", so the
// negative part does not shorten the count; index 3 with count 10 on "hello" is cut to 2, giving
// "hel"; index 2 with kMax removes everything from 2, giving "he"; kMin as an insert index
// prepends and 99 appends.
INSTANTIATE_TEST_SUITE_P(
        Cases, OwnerClampTest,
        testing::Values(ClampCase{"RemoveMiddle", u"hello", Operation::Remove, 1, 3, u"", u"ho"},
                        ClampCase{"RemoveNegativeIndexStartsAtZero", u"hello", Operation::Remove,
                                  -4, 2, u"", u"llo"},
                        ClampCase{"RemoveNegativeCountRemovesNothing", u"hello", Operation::Remove,
                                  1, -3, u"", u"hello"},
                        ClampCase{"RemovePastEndCutsCount", u"hello", Operation::Remove, 3, 10, u"",
                                  u"hel"},
                        ClampCase{"RemoveBeyondEndChangesNothing", u"hello", Operation::Remove, 9,
                                  2, u"", u"hello"},
                        ClampCase{"RemoveHugeCountDoesNotOverflow", u"hello", Operation::Remove, 2,
                                  kMax, u"", u"he"},
                        ClampCase{"RemoveFromEmpty", u"", Operation::Remove, 0, 1, u"", u""},
                        ClampCase{"InsertMiddle", u"hllo", Operation::Insert, 1, 0, u"e", u"hello"},
                        ClampCase{"InsertBeyondEndAppends", u"hello", Operation::Insert, 99, 0,
                                  u"!", u"hello!"},
                        ClampCase{"InsertNegativePrepends", u"hello", Operation::Insert, kMin, 0,
                                  u">", u">hello"},
                        ClampCase{"InsertEmptyChangesNothing", u"hello", Operation::Insert, 2, 0,
                                  u"", u"hello"},
                        ClampCase{"InsertCharacterBeyondEndAppends", u"ab",
                                  Operation::InsertCharacter, 7, 0, u"c", u"abc"},
                        ClampCase{"InsertCharacterAtZero", u"bc", Operation::InsertCharacter, 0, 0,
                                  u"a", u"abc"}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

struct SelectedTextCase
{
    std::string_view name;
    std::u16string text;
    EditSelection selection; // set raw, as a stale selection could be
    std::u16string expected;

    friend void PrintTo(const SelectedTextCase &c, std::ostream *os) { *os << c.name; }
};

class SelectedTextTest : public testing::TestWithParam<SelectedTextCase>
{
};

// The constructor stores the selection as given, bypassing SetSelection's clamp, so
// GetSelectedText must clamp by itself: {3, 40} reads "lo", {-3, 2} reads "he" and {8, 9} reads
// nothing.
TEST_P(SelectedTextTest, ReadsTheSelectionClampedToTheText)
{
    const auto &c = GetParam();
    MemoryEditOwner owner(c.text, c.selection);
    EXPECT_EQ(owner.GetSelectedText(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, SelectedTextTest,
        testing::Values(SelectedTextCase{"Middle", u"hello world", {6, 11}, u"world"},
                        SelectedTextCase{"Caret", u"hello", {2, 2}, u""},
                        SelectedTextCase{"EndBeyondText", u"hello", {3, 40}, u"lo"},
                        SelectedTextCase{"StartBeyondText", u"hello", {8, 9}, u""},
                        SelectedTextCase{"NegativeStart", u"hello", {-3, 2}, u"he"}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace vk
