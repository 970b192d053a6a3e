#include "packager/date_value.h"

#include <cmath>

namespace vk {
namespace {

constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-from-days pair of algorithms
// every calendar library carries, counted in 400-year eras).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int &year, int &month, int &day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

const std::int64_t kEpochDay = DaysFromCivil(1899, 12, 30);

} // namespace

std::optional<double> OleDateFromCivil(const CivilDateTime &c)
{
    if (c.year < kMinYear || c.year > kMaxYear || c.month < 1 || c.month > 12 || c.day < 1
        || c.day > DaysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0
        || c.minute > 59 || c.second < 0 || c.second > 59)
        return std::nullopt;
    const std::int64_t days =
            DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day))
            - kEpochDay;
    const double fraction = static_cast<double>(c.hour * 3600 + c.minute * 60 + c.second)
            / static_cast<double>(kSecondsPerDay);
    const auto whole = static_cast<double>(days);
    return days >= 0 ? whole + fraction : whole - fraction;
}

std::optional<CivilDateTime> CivilFromOleDate(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The whole part counts days either way from the epoch; the fraction is the time of day.
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    if (std::fabs(whole) > 3.0e6) // far beyond year 9999 either way
        return std::nullopt;
    std::int64_t days = static_cast<std::int64_t>(whole);
    auto seconds = static_cast<std::int64_t>(std::llround(fraction * kSecondsPerDay));
    if (seconds == kSecondsPerDay) { // rounded up to midnight: the next calendar day
        seconds = 0;
        days += 1;
    }
    CivilDateTime c;
    CivilFromDays(kEpochDay + days, c.year, c.month, c.day);
    if (c.year < kMinYear || c.year > kMaxYear)
        return std::nullopt;
    c.hour = static_cast<int>(seconds / 3600);
    c.minute = static_cast<int>(seconds / 60 % 60);
    c.second = static_cast<int>(seconds % 60);
    return c;
}

DateValue MakeDateValue(const CivilDateTime &civil)
{
    const std::optional<double> value = OleDateFromCivil(civil);
    if (!value)
        return {0.0, kDateInvalid};
    const std::optional<CivilDateTime> back = CivilFromOleDate(*value);
    if (!back || *back != civil)
        return {0.0, kDateInvalid};
    return {*value, kDateValid};
}

} // namespace vk
