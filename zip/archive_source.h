// The data of the entry being added: a file opened for reading or a caller's memory buffer,
// with what the entry records about it and the running count and CRC of the bytes read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_info.h"
#include "platform/file_system.h"
#include "zip/archive_output.h"
#include "zip/archive_writer.h"

namespace vk {

struct ArchiveSource
{
    std::uint32_t externalAttributes = 0;
    std::int64_t accessTime = 0; // seconds since 1970
    std::int64_t modificationTime = 0;
    std::int64_t creationTime = 0;
    std::uint32_t dosDateTime = 0; // date << 16 | time
    std::uint64_t expectedSize = 0; // known when the source was opened
    std::uint64_t bytesRead = 0;
    std::uint32_t crc = 0;
    std::unique_ptr<platform::ReadableFile> file; // a file source
    platform::FileInfo opened; // a file source's information at the open
    const std::uint8_t *memory = nullptr;
    std::size_t memoryLength = 0;
    std::size_t memoryPosition = 0;
    bool changed = false; // the data ended before expectedSize or went on past it
    platform::Status failure; // the open, a read, or the information read after the data
};

// Opens the file at `path` as the source. ArchiveOpenFailed when it is not a readable regular
// file, its information cannot be read, or it is the archive being written (`output`);
// ArchiveBadArgument when it is larger than kMaxEntrySize. On failure nothing stays open and
// `failure` holds the failed call, if one failed.
[[nodiscard]] std::uint32_t OpenFileSource(ArchiveSource &source, platform::FileSystem &fileSystem,
                                           const char *path, const ArchiveOutput &output);

// Takes `length` bytes at `data` as the source, timed by the local wall clock.
// ArchiveBadArgument for null data, length 0 or a length above kMaxEntrySize.
[[nodiscard]] std::uint32_t OpenMemorySource(ArchiveSource &source, const void *data,
                                             std::size_t length);

// Copies up to `size` bytes of the source into `buffer`; 0 at the end. Counts the bytes and runs
// the CRC over them. Never reads past the size known at the open: a source found longer ends
// there, and one found shorter ends early, both with `changed` set. A read error ends the data
// with `failure` set.
[[nodiscard]] std::size_t ReadSource(ArchiveSource &source, std::uint8_t *buffer, std::size_t size);

// After the data: ArchiveReadFailed when a read failed, ArchiveSizeChanged when the source gave
// another count of bytes than its size or its size or modification time changed since the open,
// else ArchiveOk.
[[nodiscard]] std::uint32_t CheckSourceUnchanged(ArchiveSource &source);

void CloseSource(ArchiveSource &source) noexcept;

} // namespace vk
