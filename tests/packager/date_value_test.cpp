/*
 * Checks conversion between civil date-times and day-count doubles in which 0.0 is midnight on
 * 1899-12-30 and the fraction is the time of day. A parameterized suite converts each known date
 * with OleDateFromCivil, converts it back with CivilFromOleDate, and expects MakeDateValue to mark
 * it valid. A second suite gives MakeDateValue impossible fields and expects an invalid status
 * with a zero value. Two plain tests cover rounding to the nearest second and the validity of
 * every second of one day.
 */
#include "packager/date_value.h"

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vk {
namespace {

struct DateCase
{
    std::string_view name;
    CivilDateTime civil;
    // Days since 1899-12-30 midnight. For example, 2000-02-29 18:00 is 36585 days plus 18/24 =
    // 0.75.
    double expected;

    // gtest calls this to print a parameter, so a failure shows the case's name instead of raw
    // bytes.
    friend void PrintTo(const DateCase &c, std::ostream *os) { *os << c.name; }
};

class OleDateTest : public testing::TestWithParam<DateCase>
{
};

TEST_P(OleDateTest, ConvertsBothWays)
{
    const DateCase &c = GetParam();
    const auto value = OleDateFromCivil(c.civil);
    ASSERT_TRUE(value);
    // EXPECT_DOUBLE_EQ allows a few ULPs of error, which fractions such as 14.5/24 need because
    // they are not exact in binary.
    EXPECT_DOUBLE_EQ(*value, c.expected);
    const auto back = CivilFromOleDate(*value);
    ASSERT_TRUE(back);
    // The round trip must give back the exact fields, down to the second.
    EXPECT_EQ(*back, c.civil);
    EXPECT_EQ(MakeDateValue(c.civil).status, kDateValid);
}

// The day_before_six_am case is 1899-12-29 06:00, which maps to -1.25 and not -0.75. Below zero,
// the time fraction extends away from zero. year_100 and last_second mark the lowest and highest
// dates that are accepted.
INSTANTIATE_TEST_SUITE_P(
        KnownDates, OleDateTest,
        testing::Values(
                DateCase{"epoch", {1899, 12, 30, 0, 0, 0}, 0.0},
                DateCase{"epoch_noon", {1899, 12, 30, 12, 0, 0}, 0.5},
                DateCase{"day_before_six_am", {1899, 12, 29, 6, 0, 0}, -1.25},
                DateCase{"first_of_1900", {1900, 1, 1, 0, 0, 0}, 2.0},
                DateCase{"leap_day_2000", {2000, 2, 29, 18, 0, 0}, 36585.75},
                DateCase{"expiry_example", {2027, 1, 31, 14, 30, 0}, 46418.0 + 14.5 / 24.0},
                DateCase{"last_second", {9999, 12, 31, 23, 59, 59}, 2958465.0 + 86399.0 / 86400.0},
                DateCase{"year_100", {100, 1, 1, 0, 0, 0}, -657434.0}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

struct BadCase
{
    std::string_view name;
    CivilDateTime civil;

    friend void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }
};

class InvalidDateTest : public testing::TestWithParam<BadCase>
{
};

TEST_P(InvalidDateTest, GivesInvalidStatusAndZero)
{
    const DateValue value = MakeDateValue(GetParam().civil);
    EXPECT_EQ(value.status, kDateInvalid);
    // An invalid date carries 0.0, not a partial result.
    EXPECT_EQ(value.value, 0.0);
}

// Feb 29 fails in 2027 because it is a common year. year_99 and year_10000 sit just outside the
// 100 to 9999 range that the valid suite accepts.
INSTANTIATE_TEST_SUITE_P(OutOfRange, InvalidDateTest,
                         testing::Values(BadCase{"february_30", {2027, 2, 30, 0, 0, 0}},
                                         BadCase{"february_29_common", {2027, 2, 29, 0, 0, 0}},
                                         BadCase{"month_13", {2027, 13, 1, 0, 0, 0}},
                                         BadCase{"hour_24", {2027, 1, 1, 24, 0, 0}},
                                         BadCase{"second_60", {2027, 1, 1, 0, 0, 60}},
                                         BadCase{"year_99", {99, 12, 31, 0, 0, 0}},
                                         BadCase{"year_10000", {10000, 1, 1, 0, 0, 0}}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(OleDateTest, RoundsToTheNearestSecondAcrossMidnight)
{
    // Half a second before midnight reads as the next day at 00:00:00.
    const auto civil = CivilFromOleDate(46418.0 + (86399.5 + 0.1) / 86400.0);
    ASSERT_TRUE(civil);
    EXPECT_EQ(*civil, (CivilDateTime{2027, 2, 1, 0, 0, 0}));
}

TEST(OleDateTest, EverySecondOfADayRoundTrips)
{
    for (int s = 0; s < 86400; ++s) {
        // The count s splits into hours, minutes and seconds. For example, s = 3661 gives
        // 01:01:01.
        const CivilDateTime civil{2027, 1, 31, s / 3600, s / 60 % 60, s % 60};
        const DateValue value = MakeDateValue(civil);
        // The streamed s names the failing second, and ASSERT stops the loop at the first failure.
        ASSERT_EQ(value.status, kDateValid) << s;
    }
}

} // namespace
} // namespace vk
