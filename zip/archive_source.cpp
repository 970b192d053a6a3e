#include "zip/archive_source.h"

#include <algorithm>
#include <cstring>

#include "platform/file_info.h"
#include "zip/archive_entry.h"
#include "zip/archive_time.h"
#include "zip/archive_writer.h"
#include "zip/crc32.h"

namespace vk {
namespace {

void Reset(ArchiveSource &source)
{
    source = ArchiveSource{};
}

void SetTimes(ArchiveSource &source, platform::FileTime access, platform::FileTime modification,
              platform::FileTime creation)
{
    source.accessTime = ToUnixTime(access);
    source.modificationTime = ToUnixTime(modification);
    source.creationTime = ToUnixTime(creation);
    source.dosDateTime = ToDosDateTime(modification);
}

} // namespace

std::uint32_t OpenFileSource(ArchiveSource &source, const char *path, const ArchiveOutput &output)
{
    Reset(source);
    if (!path || !*path)
        return ArchiveOpenFailed;
    const int fd = platform::OpenRegularFileForReading(path);
    if (fd < 0)
        return ArchiveOpenFailed;
    platform::FileInfo info;
    if (!platform::ReadFileInfo(fd, path, info) || output.IsFile(info.identity)) {
        platform::CloseFile(fd);
        return ArchiveOpenFailed;
    }
    if (info.size > kMaxEntrySize) {
        platform::CloseFile(fd);
        return ArchiveBadArgument;
    }
    source.fd = fd;
    source.expectedSize = info.size;
    source.externalAttributes =
            (info.attributes & 0xFF) | kExternalRegularFile | kExternalOwnerRead;
    if (!(info.attributes & platform::kAttributeReadOnly))
        source.externalAttributes |= kExternalOwnerWrite;
    if (info.ownerExecutable)
        source.externalAttributes |= kExternalOwnerExecute;
    SetTimes(source, info.accessTime, info.modificationTime, info.creationTime);
    return ArchiveOk;
}

std::uint32_t OpenMemorySource(ArchiveSource &source, const void *data, std::size_t length)
{
    Reset(source);
    if (!data || length == 0 || length > kMaxEntrySize)
        return ArchiveBadArgument;
    source.memory = static_cast<const std::uint8_t *>(data);
    source.memoryLength = length;
    source.expectedSize = length;
    source.externalAttributes = kExternalRegularFile;
    const platform::FileTime now = platform::LocalWallClockFileTime();
    SetTimes(source, now, now, now);
    return ArchiveOk;
}

std::size_t ReadSource(ArchiveSource &source, std::uint8_t *buffer, std::size_t size)
{
    const std::uint64_t room = kMaxEntrySize - source.bytesRead;
    std::size_t n = 0;
    if (room == 0) {
        // Full: one more byte means the source has grown past what an entry can hold.
        std::uint8_t probe;
        source.overLimit = source.memory ? source.memoryPosition < source.memoryLength
                                         : platform::ReadFileBytes(source.fd, &probe, 1) > 0;
        return 0;
    }
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, room));
    if (source.memory) {
        n = std::min(size, source.memoryLength - source.memoryPosition);
        std::memcpy(buffer, source.memory + source.memoryPosition, n);
        source.memoryPosition += n;
    } else if (source.fd >= 0) {
        n = platform::ReadFileBytes(source.fd, buffer, size);
    }
    source.bytesRead += n;
    if (n > 0)
        source.crc = Crc32Update(source.crc, buffer, n);
    return n;
}

void CloseSource(ArchiveSource &source) noexcept
{
    if (source.fd >= 0)
        platform::CloseFile(source.fd);
    source.fd = -1;
    source.memory = nullptr;
}

} // namespace vk
