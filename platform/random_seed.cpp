#include "platform/random_seed.h"

#include <cstdint>
#include <ctime>

#include <unistd.h>

namespace vk::platform {
namespace {

std::uint32_t ProcessValue() noexcept
{
    // Differs between processes (pid, and the address layout chosen at start-up) but never
    // changes within one; computed once, read-only afterwards.
    static const std::uint32_t value = [] {
        const auto address = reinterpret_cast<std::uintptr_t>(&ProcessValue);
        return static_cast<std::uint32_t>(getpid()) * 2654435761u
                ^ static_cast<std::uint32_t>(address >> 4);
    }();
    return value;
}

} // namespace

std::uint32_t EncryptionSeed() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u
            + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return ProcessValue() ^ static_cast<std::uint32_t>(ms);
}

} // namespace vk::platform
