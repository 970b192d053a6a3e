// The two time forms an archive entry carries: Unix seconds for the extended-timestamp fields and
// the packed DOS date and time of the headers.
#pragma once

#include <cstdint>

#include "platform/file_time.h"

namespace vk {

// Seconds since 1970-01-01, rounded toward zero.
[[nodiscard]] constexpr std::int64_t ToUnixTime(platform::FileTime fileTime) noexcept
{
    return (fileTime - platform::kUnixEpochAsFileTime) / 10000000;
}

// The calendar fields of `fileTime`, read without any time-zone conversion, packed as
// date << 16 | time: date = (year - 1980) << 9 | month << 5 | day,
// time = hour << 11 | minute << 5 | second / 2. The packed form reaches 1980-01-01 00:00:00 to
// 2107-12-31 23:59:58; times outside are clamped to those ends rather than wrapped around.
[[nodiscard]] std::uint32_t ToDosDateTime(platform::FileTime fileTime) noexcept;

} // namespace vk
