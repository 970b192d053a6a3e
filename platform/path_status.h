// What a path names, as the package builder needs to know it before anything is opened.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_identity.h"
#include "platform/status.h"

namespace vk::platform {

enum class PathKind {
    Missing, // stat failed; `error` says why
    Folder,
    RegularFile,
    Special, // FIFO, socket, character or block device: never opened
};

struct PathStatus
{
    PathKind kind = PathKind::Missing;
    std::uint64_t size = 0;
    FileIdentity identity;
    int error = 0; // errno of the failed stat
    const char *specialKind = ""; // "FIFO", "socket", "character device" or "block device"
};

// What `path` names on the real file system, for the front ends; a failed stat is Missing with its
// errno. The core asks its FileSystem instead.
[[nodiscard]] PathStatus StatPath(const std::string &path);

// True when `path` names an existing folder (or a link to one) on the real file system.
[[nodiscard]] bool IsExistingFolder(const std::string &path);

} // namespace vk::platform
