#include <ctime>

#include "platform/file_time.h"

namespace vk::platform {

FileTime LocalWallClockFileTime() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_gmtoff is the zone's offset at that instant, daylight saving included.
    return FileTimeFromUnix(static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff, now.tv_nsec);
}

} // namespace vk::platform
