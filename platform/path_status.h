// What a path names, as the package builder needs to know it before anything is opened.
#pragma once

#include <cstdint>
#include <string>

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
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    int error = 0; // errno of the failed stat
    const char *specialKind = ""; // "FIFO", "socket", "character device" or "block device"
};

// Follows symbolic links, so a link to a folder is a folder and a dangling link is missing.
[[nodiscard]] PathStatus StatPath(const std::string &path);

// True when `path` names an existing folder (or a link to one).
[[nodiscard]] bool IsExistingFolder(const std::string &path);

// Opens a regular file for reading and closes it again: 0 when it can be read, an errno value
// otherwise (EINVAL when it turned out not to be a regular file). The open never blocks: a FIFO
// put in place after a stat is opened without waiting for a writer and then refused.
[[nodiscard]] int ProbeReadable(const std::string &path);

// "permission denied": the errno's text in lower case, to follow a colon in a sentence.
[[nodiscard]] std::string ErrorText(int error);

} // namespace vk::platform
