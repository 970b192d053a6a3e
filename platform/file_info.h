// Opening source files for reading and reading what the archive records about them: size,
// attribute bits, and the three times.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_time.h"

namespace vk::platform {

// Names one file on the machine, whatever path reached it.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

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

// Opens an existing regular file for reading. Returns the descriptor, or -1 when the path does not
// name a regular file that can be read. FIFOs and devices are refused without blocking.
[[nodiscard]] int OpenRegularFileForReading(const char *path) noexcept;

// Fills `info` for the open file `fd` reached through `path` (the path gives the hidden bit).
// False when the information cannot be read.
[[nodiscard]] bool ReadFileInfo(int fd, const char *path, FileInfo &info) noexcept;

// Reads up to `size` bytes. Returns the count, 0 at the end of the file or on a read error.
[[nodiscard]] std::size_t ReadFileBytes(int fd, void *buffer, std::size_t size) noexcept;

void CloseFile(int fd) noexcept;

} // namespace vk::platform
