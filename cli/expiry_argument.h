// The --expires argument: YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS, local time.
#pragma once

#include <optional>
#include <string_view>

#include "packager/date_value.h"

namespace vk::cli {

// The moment `text` names. A date alone takes `timeOfDay`'s hour, minute and second, as the
// window's date picker carries the time of day at which it opened. nullopt when `text` is not of
// one of the three forms or names no such day or time.
[[nodiscard]] std::optional<CivilDateTime> ParseExpiry(std::string_view text,
                                                       const CivilDateTime &timeOfDay);

// The local date and time now, to whole seconds.
[[nodiscard]] CivilDateTime LocalNow();

} // namespace vk::cli
