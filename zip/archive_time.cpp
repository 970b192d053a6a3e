#include "zip/archive_time.h"

namespace vk {
namespace {

struct CivilDate
{
    std::int64_t year;
    unsigned month; // 1..12
    unsigned day; // 1..31
};

// Proleptic Gregorian calendar from a day count since 1970-01-01, through 400-year eras
// beginning on 0000-03-01 so that the leap day falls at the end of each computed year.
CivilDate CivilFromDays(std::int64_t days) noexcept
{
    days += 719468; // days from 0000-03-01 to 1970-01-01
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<std::uint64_t>(days - era * 146097);
    const std::uint64_t yearOfEra =
            (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // 0 = March
    const auto day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const auto month =
            static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
    return {year, month, day};
}

constexpr std::uint32_t kEarliestDos = (0u << 25) | (1u << 21) | (1u << 16); // 1980-01-01 00:00:00
constexpr std::uint32_t kLatestDos =
        (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;

} // namespace

std::uint32_t ToDosDateTime(platform::FileTime fileTime) noexcept
{
    // Floor division: a time before 1970 still splits into a day and a non-negative second.
    const std::int64_t seconds = fileTime >= platform::kUnixEpochAsFileTime
            ? (fileTime - platform::kUnixEpochAsFileTime) / 10000000
            : -((platform::kUnixEpochAsFileTime - fileTime + 9999999) / 10000000);
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    const CivilDate date = CivilFromDays(days);
    if (date.year < 1980)
        return kEarliestDos;
    if (date.year > 2107)
        return kLatestDos;
    const auto hour = static_cast<std::uint32_t>(secondOfDay / 3600);
    const auto minute = static_cast<std::uint32_t>(secondOfDay / 60 % 60);
    const auto second = static_cast<std::uint32_t>(secondOfDay % 60);
    const std::uint32_t dateWord = (static_cast<std::uint32_t>(date.year - 1980) & 0x7F) << 9
            | (date.month & 0x0F) << 5 | (date.day & 0x1F);
    const std::uint32_t timeWord = hour << 11 | (minute & 0x3F) << 5 | ((second / 2) & 0x1F);
    return dateWord << 16 | timeWord;
}

} // namespace vk
