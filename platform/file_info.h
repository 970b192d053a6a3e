// What the archive records about a source file: size, attribute bits, and the three times.
#pragma once

#include <cstdint>

#include "platform/file_identity.h"
#include "platform/file_time.h"

namespace vk::platform {

// DOS attribute bits as the archive's external attributes carry them.
inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeHidden = 0x02;
inline constexpr std::uint32_t kAttributeArchive = 0x20;

struct FileInfo
{
    std::uint64_t size = 0;
    FileIdentity identity;
    // Read-only when the owner lacks write permission, hidden when the name starts with '.',
    // archive for every regular file; there is no system bit on this platform.
    std::uint32_t attributes = 0;
    bool ownerExecutable = false;
    FileTime accessTime = 0;
    FileTime modificationTime = 0;
    // Birth time where the file system keeps one, else the modification time.
    FileTime creationTime = 0;
};

} // namespace vk::platform
