/*
 * Converts between calendar fields and OLE Automation dates by counting days with std::chrono's
 * proleptic Gregorian calendar and shifting the count to the 1899-12-30 epoch. OleDateFromCivil
 * checks the fields and builds the double, and CivilFromOleDate splits a double back into fields.
 * MakeDateValue runs one after the other, so a valid result always reads back as the picked
 * fields.
 */
#include "packager/date_value.h"

#include <chrono>
#include <cmath>

namespace vk {
namespace {

constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr std::int64_t kSecondsPerDay = 86400;

namespace chrono = std::chrono;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(int y, int m, int d)
{
    // The fields must already form a valid date: OleDateFromCivil checks them before calling.
    const chrono::sys_days day{chrono::year{y} / chrono::month{static_cast<unsigned>(m)}
                               / chrono::day{static_cast<unsigned>(d)}};
    return day.time_since_epoch().count();
}

void CivilFromDays(std::int64_t z, int &year, int &month, int &day)
{
    const chrono::year_month_day date{chrono::sys_days{chrono::days{z}}};
    year = static_cast<int>(date.year());
    month = static_cast<int>(static_cast<unsigned>(date.month()));
    day = static_cast<int>(static_cast<unsigned>(date.day()));
}

bool IsValidDate(int y, int m, int d)
{
    // Month and day are range-checked before the unsigned casts, so a negative or huge field is
    // refused instead of wrapping into the chrono types; ok() then catches dates such as February
    // 30.
    return m >= 1 && m <= 12 && d >= 1 && d <= 31
            && chrono::year_month_day{chrono::year{y}, chrono::month{static_cast<unsigned>(m)},
                                      chrono::day{static_cast<unsigned>(d)}}
                       .ok();
}

// Computed once at static initialisation; it is negative, since the epoch lies before 1970.
const std::int64_t kEpochDay = DaysFromCivil(1899, 12, 30);

} // namespace

std::optional<double> OleDateFromCivil(const CivilDateTime &c)
{
    if (c.year < kMinYear || c.year > kMaxYear || !IsValidDate(c.year, c.month, c.day) || c.hour < 0
        || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59)
        return std::nullopt;
    const std::int64_t days = DaysFromCivil(c.year, c.month, c.day) - kEpochDay;
    const double fraction = static_cast<double>(c.hour * 3600 + c.minute * 60 + c.second)
            / static_cast<double>(kSecondsPerDay);
    const auto whole = static_cast<double>(days);
    // Day 0 and later add the time of day, and earlier days subtract it, so 1899-12-29 06:00 is -1
    // - 0.25 = -1.25.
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
    // For -1.25 the whole part is -1, and 0.25 of a day rounds to 21600 seconds, giving 1899-12-29
    // 06:00.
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
    // Fields that do not come back unchanged from the double are refused.
    if (!back || *back != civil)
        return {0.0, kDateInvalid};
    return {*value, kDateValid};
}

} // namespace vk
