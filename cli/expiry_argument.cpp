/*
 * Parses --expires by fixed character positions, and reads the current local time that supplies
 * the time of day for a date given alone.
 */
#include "cli/expiry_argument.h"

#include <ctime>

namespace vk::cli {
namespace {

// Reads exactly `digits` decimal digits at `at`.
bool Number(std::string_view text, std::size_t at, std::size_t digits, int &value)
{
    if (at + digits > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::optional<CivilDateTime> ParseExpiry(std::string_view text, const CivilDateTime &timeOfDay)
{
    CivilDateTime c;
    // The year is read before the length is checked; Number's own bound check keeps a short text
    // from being read past its end.
    if (!Number(text, 0, 4, c.year) || text.size() < 10 || text[4] != '-' || text[7] != '-'
        || !Number(text, 5, 2, c.month) || !Number(text, 8, 2, c.day))
        return std::nullopt;
    // The length picks the form: 10 is a date alone, 16 adds THH:MM with seconds set to 0, and 19
    // adds :SS. Any other length is rejected.
    if (text.size() == 10) {
        c.hour = timeOfDay.hour;
        c.minute = timeOfDay.minute;
        c.second = timeOfDay.second;
    } else if ((text.size() == 16 || text.size() == 19) && text[10] == 'T' && text[13] == ':'
               && Number(text, 11, 2, c.hour) && Number(text, 14, 2, c.minute)) {
        c.second = 0;
        if (text.size() == 19 && (text[16] != ':' || !Number(text, 17, 2, c.second)))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Fields are only digit-checked here. Whether they name a real day and time is left to
    // OleDateFromCivil, and its failure rejects the text.
    if (!OleDateFromCivil(c))
        return std::nullopt;
    return c;
}

CivilDateTime LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // A leap second (tm_sec 60) is clamped to 59.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

} // namespace vk::cli
