/*
 * Turns a file or a memory block into an entry's data source and checks it stayed as it was when
 * opened. Opening resets the whole source, then records size, attributes and times; ReadSource
 * hands out bytes only up to the expected size, updating a running CRC-32 and marking the source
 * changed when it ends early or has a byte beyond that size. The expected order is an open,
 * ReadSource until it returns 0, CheckSourceUnchanged and then CloseSource.
 */
#include "zip/archive_source.h"

#include <algorithm>
#include <cstring>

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

// Reads from the file source; a failed read ends the data and is kept.
std::size_t ReadFile(ArchiveSource &source, std::uint8_t *buffer, std::size_t size)
{
    std::size_t n = 0;
    if (source.failure.ok()) {
        // A failure stays in source.failure, so every later call returns 0 without touching the
        // file again.
        source.failure = source.file->Read(buffer, size, &n);
        if (!source.failure.ok())
            n = 0;
    }
    return std::min(n, size);
}

} // namespace

std::uint32_t OpenFileSource(ArchiveSource &source, platform::FileSystem &fileSystem,
                             const char *path, const ArchiveOutput &output)
{
    Reset(source);
    if (!path || !*path)
        return ArchiveOpenFailed;
    std::unique_ptr<platform::ReadableFile> file;
    source.failure = fileSystem.OpenSource(path, &file);
    if (!source.failure.ok())
        return ArchiveOpenFailed;
    platform::FileInfo &info = source.opened;
    source.failure = file->Info(&info);
    // Refuses the archive's own output file, which would otherwise be read while it is being
    // written.
    if (!source.failure.ok() || output.IsFile(info.identity))
        return ArchiveOpenFailed;
    // A file too large for an entry is a bad argument rather than an open failure.
    if (info.size > kMaxEntrySize)
        return ArchiveBadArgument;
    source.file = std::move(file);
    source.expectedSize = info.size;
    // Keeps the low byte of the platform attributes and always adds regular-file and owner-read
    // bits; owner-write is added only when not read-only, and owner-execute only when the platform
    // says so.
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
    // A memory block has no file times, so access, modification and creation all take the current
    // local wall-clock time.
    const platform::FileTime now = platform::LocalWallClockFileTime();
    SetTimes(source, now, now, now);
    return ArchiveOk;
}

std::size_t ReadSource(ArchiveSource &source, std::uint8_t *buffer, std::size_t size)
{
    // Reads are capped at room below, so bytesRead never passes expectedSize and this never wraps.
    const std::uint64_t room = source.expectedSize - source.bytesRead;
    if (room == 0) {
        // All the bytes the size promised are in: one more means the file grew while read.
        if (source.file && !source.changed) {
            std::uint8_t probe;
            // Probed at most once: once changed is set, later calls skip the read.
            source.changed = ReadFile(source, &probe, 1) > 0;
        }
        return 0;
    }
    // For example, with 100000 expected and 98304 already read, a 65536-byte request is cut to
    // 1696.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, room));
    std::size_t n = 0;
    if (source.memory) {
        n = std::min(size, source.memoryLength - source.memoryPosition);
        std::memcpy(buffer, source.memory + source.memoryPosition, n);
        source.memoryPosition += n;
    } else if (source.file) {
        n = ReadFile(source, buffer, size);
        // The end came before the size the file had when opened: it was cut short.
        if (n == 0 && source.failure.ok())
            source.changed = true;
    }
    source.bytesRead += n;
    // The CRC covers exactly the bytes handed out, in order.
    if (n > 0)
        source.crc = Crc32Update(source.crc, buffer, n);
    return n;
}

std::uint32_t CheckSourceUnchanged(ArchiveSource &source)
{
    if (!source.failure.ok())
        return ArchiveReadFailed;
    if (source.changed || source.bytesRead != source.expectedSize)
        return ArchiveSizeChanged;
    if (!source.file)
        return ArchiveOk;
    // A file rewritten in place to the same length shows in its modification time.
    platform::FileInfo now;
    source.failure = source.file->Info(&now);
    if (!source.failure.ok())
        return ArchiveReadFailed;
    // Both size and modification time are compared against the values recorded at open.
    if (now.size != source.opened.size || now.modificationTime != source.opened.modificationTime)
        return ArchiveSizeChanged;
    return ArchiveOk;
}

void CloseSource(ArchiveSource &source) noexcept
{
    // Only the handles are released; counters, CRC and times stay readable until the next open
    // resets them.
    source.file.reset();
    source.memory = nullptr;
}

} // namespace vk
