// File times in the archive's own unit: 100-nanosecond intervals since 1601-01-01 00:00.
#pragma once

#include <cstdint>

namespace vk::platform {

using FileTime = std::int64_t;

// 1970-01-01 00:00 counted in 100-nanosecond intervals from 1601-01-01.
inline constexpr FileTime kUnixEpochAsFileTime = 116444736000000000;

[[nodiscard]] constexpr FileTime FileTimeFromUnix(std::int64_t seconds,
                                                  std::int64_t nanoseconds) noexcept
{
    return kUnixEpochAsFileTime + seconds * 10000000 + nanoseconds / 100;
}

// The local wall-clock time, counted as if it were UTC: its calendar fields show local time.
[[nodiscard]] FileTime LocalWallClockFileTime() noexcept;

} // namespace vk::platform
