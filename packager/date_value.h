// The expiry moment as the viewer reads it: an OLE Automation date (days since 1899-12-30 00:00,
// the fraction being the time of day, local time, whole seconds) with a status word.
#pragma once

#include <cstdint>
#include <optional>

namespace vk {

inline constexpr std::int32_t kDateValid = 0;
inline constexpr std::int32_t kDateInvalid = 1;
inline constexpr std::int32_t kDateNull = 2;

struct DateValue
{
    double value = 0.0;
    std::int32_t status = kDateValid;
};

// A calendar date and time of day, local time, to whole seconds.
struct CivilDateTime
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const CivilDateTime &, const CivilDateTime &) = default;
};

// The OLE Automation date of `civil`. Years 100 to 9999 only, as the viewer's platform accepts;
// a field out of range gives nullopt. Before 1899-12-30 the whole part counts days backwards while
// the fraction still adds the time of day (-1.25 is 1899-12-29 06:00), as the format defines.
[[nodiscard]] std::optional<double> OleDateFromCivil(const CivilDateTime &civil);

// The calendar fields of an OLE Automation date, rounded to the nearest second; nullopt when the
// value lies outside years 100 to 9999 or is not a number.
[[nodiscard]] std::optional<CivilDateTime> CivilFromOleDate(double value);

// The date value that a picked moment is stored as: the converted value with status 0 when it
// converts back to the same fields, otherwise 0.0 with status 1.
[[nodiscard]] DateValue MakeDateValue(const CivilDateTime &civil);

} // namespace vk
