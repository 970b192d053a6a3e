// Names one file on the machine, whatever path reached it.
#pragma once

#include <cstdint>

namespace vk::platform {

struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

} // namespace vk::platform
