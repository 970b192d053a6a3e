#include "zip/archive_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/random_seed.h"
#include "zip/archive_records.h"
#include "zip/archive_stored_suffix.h"
#include "zip/archive_writer_state.h"
#include "zip/encryption_header.h"

namespace vk {
namespace {

// The greatest offset or size a 32-bit field holds; 0xFFFFFFFF itself would tell a reader to
// look for 64-bit records, which this format never writes.
constexpr std::uint64_t kMaxField = 0xFFFFFFFEu;

ArchiveResult CheckHandle(const ArchiveHandle *handle)
{
    if (!handle)
        return ArchiveBadArgument;
    if (handle->kind != kArchiveHandleKind || !handle->writer)
        return ArchiveWrongHandle;
    return ArchiveOk;
}

bool WriteAll(ArchiveWriter &writer, const std::uint8_t *bytes, std::size_t count)
{
    return WriteBytes(writer, bytes, count) == count;
}

// The store loop: the source in chunks of the I/O buffer, each written in full.
bool StoreEntry(ArchiveWriter &writer)
{
    for (;;) {
        const std::size_t n = ReadSource(writer.source, writer.ioBuffer.data(), kIoBufferSize);
        if (n == 0)
            return true;
        if (!WriteAll(writer, writer.ioBuffer.data(), n))
            return false;
    }
}

template <typename OpenSource>
ArchiveResult AddEntry(ArchiveHandle *handle, const char *name, OpenSource openSource)
{
    if (const ArchiveResult rc = CheckHandle(handle); rc != ArchiveOk)
        return rc;
    ArchiveWriter &writer = *handle->writer;
    const bool encrypted = !writer.password.empty();
    const std::uint32_t overhead = encrypted ? kEncryptionHeaderSize : 0;

    if (!name || !*name || std::strlen(name) > kMaxEntryNameLength)
        return ArchiveBadArgument;
    if (writer.central.Count() >= kMaxArchiveEntries)
        return ArchiveBadArgument;
    ArchiveEntry entry;
    entry.name = name;
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    entry.method = IsStoredSuffix(entry.name) ? kMethodStored : kMethodDeflated;

    if (const ArchiveResult rc = openSource(writer.source); rc != ArchiveOk)
        return rc;
    ArchiveSource &source = writer.source;

    // A failed earlier add may have left the output failed; this add starts from wherever the
    // output really is.
    writer.sink.ClearFailure();
    const std::uint64_t headerPosition = writer.sink.Position();
    if (writer.sink.Failed() || writer.baseOffset + headerPosition > kMaxField) {
        CloseSource(source);
        return ArchiveWriteFailed;
    }

    entry.flags = encrypted ? (kFlagEncrypted | kFlagDataDescriptor) : kFlagDataDescriptor;
    entry.localFlags = entry.flags;
    entry.dosDateTime = source.dosDateTime;
    entry.crc = 0;
    entry.compressedSize = entry.method == kMethodStored
            ? static_cast<std::uint32_t>(source.expectedSize + overhead)
            : 0;
    entry.uncompressedSize = static_cast<std::uint32_t>(source.expectedSize);
    entry.externalAttributes = source.externalAttributes;
    entry.localHeaderOffset = static_cast<std::uint32_t>(writer.baseOffset + headerPosition);
    entry.localExtra =
            BuildLocalExtra(source.modificationTime, source.accessTime, source.creationTime);
    entry.centralExtra = BuildCentralExtra(source.modificationTime);
    const std::uint32_t announcedCompressedSize = entry.compressedSize;

    const std::vector<std::uint8_t> localHeader = BuildLocalHeader(entry);
    if (!WriteAll(writer, localHeader.data(), localHeader.size())) {
        CloseSource(source);
        return ArchiveWriteFailed;
    }

    // The keys start afresh for every entry; the check byte is the high byte of the time word.
    const std::uint32_t seed = writer.seed ? writer.seed() : platform::EncryptionSeed();
    const auto checkByte = static_cast<std::uint8_t>(entry.dosDateTime >> 8);
    const EncryptionHeader encryptionHeader = BuildEncryptionHeader(
            writer.keys, encrypted ? writer.password.c_str() : nullptr, seed, checkByte);
    if (encrypted && !WriteAll(writer, encryptionHeader.data(), encryptionHeader.size())) {
        CloseSource(source);
        return ArchiveWriteFailed;
    }

    const std::uint64_t dataStart = writer.sink.Position();
    writer.encrypting = encrypted;
    std::uint32_t compressorCount = 0;
    const bool dataWritten = entry.method == kMethodStored
            ? StoreEntry(writer)
            : CompressEntry(writer, entry, compressorCount);
    writer.encrypting = false;
    CloseSource(source);
    const std::uint64_t dataSize = writer.sink.Position() - dataStart;
    if (!dataWritten || writer.sink.Failed())
        return ArchiveWriteFailed;
    if (entry.method == kMethodDeflated && compressorCount != static_cast<std::uint32_t>(dataSize))
        return ArchiveWriteFailed; // the compressor's count disagrees with the bytes it handed out
    if (source.overLimit)
        return ArchiveBadArgument;
    if (dataSize + overhead > kMaxField)
        return ArchiveWriteFailed;

    entry.crc = source.crc;
    entry.compressedSize = static_cast<std::uint32_t>(dataSize + overhead);
    entry.uncompressedSize = static_cast<std::uint32_t>(source.bytesRead);

    if (encrypted) {
        if (entry.method == kMethodStored && entry.compressedSize != announcedCompressedSize)
            return ArchiveSizeChanged;
        const auto descriptor =
                BuildDataDescriptor(entry.crc, entry.compressedSize, entry.uncompressedSize);
        if (!WriteAll(writer, descriptor.data(), descriptor.size()))
            return ArchiveWriteFailed;
        entry.flags = entry.localFlags; // drops the compressor's option bits
        // Every byte of the entry has reached the output before the add reports success.
        if (!writer.sink.Flush())
            return ArchiveWriteFailed;
    } else {
        // Without encryption the sizes go into the local header itself, rewritten in place.
        if (!(entry.flags & kFlagEncrypted))
            entry.flags &= static_cast<std::uint16_t>(~kFlagDataDescriptor);
        entry.localFlags = entry.flags;
        const std::vector<std::uint8_t> finalHeader = BuildLocalHeader(entry);
        const ArchiveResult rc =
                writer.sink.Rewrite(headerPosition, finalHeader.data(), finalHeader.size());
        if (rc != ArchiveOk)
            return rc;
    }

    writer.central.Append(BuildCentralHeader(entry));
    return ArchiveOk;
}

ArchiveResult WriteCentralDirectory(ArchiveWriter &writer)
{
    if (writer.centralWritten)
        return ArchiveOk;
    writer.centralWritten = true;
    writer.sink.ClearFailure();
    const std::uint64_t start = writer.sink.Position();
    const auto count = static_cast<std::uint16_t>(writer.central.Count());
    bool ok = !writer.sink.Failed() && writer.baseOffset + start <= kMaxField;
    for (const std::vector<std::uint8_t> &block : writer.central.Blocks()) {
        if (!ok)
            break;
        ok = WriteAll(writer, block.data(), block.size());
    }
    writer.central.Release();
    const std::uint64_t size = writer.sink.Position() - start;
    // No end record after a failed header: a reader must not be pointed at a torn directory.
    if (!ok || size > kMaxField)
        return ArchiveWriteFailed;
    const auto end = BuildEndRecord(count, static_cast<std::uint32_t>(size),
                                    static_cast<std::uint32_t>(writer.baseOffset + start));
    if (!WriteAll(writer, end.data(), end.size()))
        return ArchiveWriteFailed;
    return ArchiveOk;
}

} // namespace

std::size_t WriteBytes(ArchiveWriter &writer, const std::uint8_t *bytes, std::size_t count)
{
    if (count == 0)
        return 0;
    return writer.sink.Put(bytes, count, writer.encrypting ? &writer.keys : nullptr);
}

ArchiveHandle *CreateArchiveOn(std::unique_ptr<ArchiveOutput> output, const char *password,
                               const ArchiveOptions &options)
{
    if (!output)
        return nullptr;
    auto writer = std::make_unique<ArchiveWriter>(std::move(output));
    if (password)
        writer->password = password;
    writer->seed = options.seed;
    return new ArchiveHandle{kArchiveHandleKind, writer.release()};
}

ArchiveHandle *CreateArchive(const char *path, const char *password, const ArchiveOptions &options)
{
    return CreateArchiveOn(CreateFileOutput(path), password, options);
}

ArchiveResult AddFileEntry(ArchiveHandle *handle, const char *name, const char *path)
{
    return AddEntry(handle, name, [&](ArchiveSource &source) {
        return OpenFileSource(source, path, *handle->writer->output);
    });
}

ArchiveResult AddMemoryEntry(ArchiveHandle *handle, const char *name, const void *data,
                             std::size_t length)
{
    return AddEntry(handle, name,
                    [&](ArchiveSource &source) { return OpenMemorySource(source, data, length); });
}

std::uint64_t ArchiveSize(const ArchiveHandle *handle)
{
    if (CheckHandle(handle) != ArchiveOk)
        return 0;
    return handle->writer->sink.Position();
}

ArchiveResult CloseArchive(ArchiveHandle *handle, std::uint64_t *archiveSize)
{
    if (const ArchiveResult rc = CheckHandle(handle); rc != ArchiveOk)
        return rc;
    std::unique_ptr<ArchiveWriter> writer(handle->writer);
    delete handle;
    ArchiveResult rc = WriteCentralDirectory(*writer);
    if (!writer->sink.Flush() && rc == ArchiveOk)
        rc = ArchiveWriteFailed;
    if (!writer->output->Finish() && rc == ArchiveOk)
        rc = ArchiveWriteFailed;
    if (archiveSize)
        *archiveSize = writer->sink.Position();
    return rc;
}

} // namespace vk
