/*
 * Converts a FileTime to the packed DOS date and time. Ticks become whole seconds, then a day
 * count and a second of the day. Days outside the range the packed form can hold are clamped, and
 * the rest are split into calendar fields with std::chrono and packed.
 */
#include "zip/archive_time.h"

#include <chrono>

namespace vk {
namespace {

// Both ends are in packed form. The earliest is year offset 0, month 1, day 1; the latest has
// seconds field 29, which stands for 58 seconds.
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
    // Negative seconds leave a negative remainder: one tick before 1970 gives seconds -1, day 0
    // and second -1, corrected here to day -1 and second 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Clamped before the calendar, whose years end at 32767.
    constexpr std::int64_t kFirstDay =
            std::chrono::sys_days{std::chrono::year{1980} / 1 / 1}.time_since_epoch().count();
    constexpr std::int64_t kLastDay =
            std::chrono::sys_days{std::chrono::year{2107} / 12 / 31}.time_since_epoch().count();
    if (days < kFirstDay)
        return kEarliestDos;
    if (days > kLastDay)
        return kLatestDos;
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
    const int year = static_cast<int>(date.year());
    const unsigned month = static_cast<unsigned>(date.month());
    const unsigned day = static_cast<unsigned>(date.day());
    const auto hour = static_cast<std::uint32_t>(secondOfDay / 3600);
    const auto minute = static_cast<std::uint32_t>(secondOfDay / 60 % 60);
    const auto second = static_cast<std::uint32_t>(secondOfDay % 60);
    const std::uint32_t dateWord = (static_cast<std::uint32_t>(year - 1980) & 0x7F) << 9
            | (month & 0x0F) << 5 | (day & 0x1F);
    // Seconds are halved and round down: 13:45:31 packs as 13 << 11 | 45 << 5 | 15.
    const std::uint32_t timeWord = hour << 11 | (minute & 0x3F) << 5 | ((second / 2) & 0x1F);
    return dateWord << 16 | timeWord;
}

} // namespace vk
