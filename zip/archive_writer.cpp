#include "zip/archive_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_system.h"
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

// The result of a failed write of the writer's output, with the output's reason kept.
ArchiveResult OutputFailed(ArchiveWriter &writer, ArchiveResult rc)
{
    if (writer.failure.status.ok())
        writer.failure.status = writer.output->Failure();
    return rc;
}

ArchiveResult TooLarge(ArchiveWriter &writer)
{
    writer.failure.tooLarge = true;
    return ArchiveWriteFailed;
}

template <typename OpenSource>
ArchiveResult AddEntry(ArchiveWriter &writer, const char *name, OpenSource openSource)
{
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

    ArchiveSource &source = writer.source;
    if (const ArchiveResult rc = openSource(source); rc != ArchiveOk) {
        writer.failure.status = source.failure;
        CloseSource(source);
        return rc;
    }

    // A failed earlier add may have left the output failed; this add starts from wherever the
    // output really is.
    writer.sink.ClearFailure();
    const std::uint64_t headerPosition = writer.sink.Position();
    if (writer.sink.Failed()) {
        CloseSource(source);
        return OutputFailed(writer, ArchiveWriteFailed);
    }
    if (writer.baseOffset + headerPosition > kMaxField) {
        CloseSource(source);
        return TooLarge(writer);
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
        return OutputFailed(writer, ArchiveWriteFailed);
    }

    // The keys start afresh for every entry; the check byte is the high byte of the time word.
    const std::uint32_t seed = writer.seed ? writer.seed() : platform::EncryptionSeed();
    const auto checkByte = static_cast<std::uint8_t>(entry.dosDateTime >> 8);
    const EncryptionHeader encryptionHeader = BuildEncryptionHeader(
            writer.keys, encrypted ? writer.password.c_str() : nullptr, seed, checkByte);
    if (encrypted && !WriteAll(writer, encryptionHeader.data(), encryptionHeader.size())) {
        CloseSource(source);
        return OutputFailed(writer, ArchiveWriteFailed);
    }

    const std::uint64_t dataStart = writer.sink.Position();
    writer.encrypting = encrypted;
    std::uint32_t compressorCount = 0;
    ReusedStream reused;
    if (entry.method == kMethodDeflated && encrypted && writer.previous)
        reused = ReuseStream(*writer.previous, entry.name, source, writer.reused,
                             [&](std::span<const std::uint8_t> bytes) {
                                 return WriteBytes(writer, bytes.data(), bytes.size())
                                         == bytes.size();
                             });
    if (reused.taken)
        compressorCount = static_cast<std::uint32_t>(reused.streamSize);
    const bool dataWritten = reused.taken   ? reused.outputOk
            : entry.method == kMethodStored ? StoreEntry(writer)
                                            : CompressEntry(writer, entry, compressorCount);
    writer.encrypting = false;
    const ArchiveResult sourceResult = CheckSourceUnchanged(source);
    const platform::Status sourceFailure = source.failure;
    CloseSource(source);
    const std::uint64_t dataSize = writer.sink.Position() - dataStart;
    if (writer.sink.Failed())
        return OutputFailed(writer, ArchiveWriteFailed);
    if (!dataWritten)
        return ArchiveWriteFailed;
    if (reused.broken) {
        writer.failure.status = reused.failure;
        return ArchivePreviousChanged;
    }
    if (entry.method == kMethodDeflated && compressorCount != static_cast<std::uint32_t>(dataSize))
        return ArchiveWriteFailed; // the compressor's count disagrees with the bytes it handed out
    // A source that changed while it was read would be packed torn: refused, deflated or stored.
    if (sourceResult != ArchiveOk) {
        writer.failure.status = sourceFailure;
        return sourceResult;
    }
    if (dataSize + overhead > kMaxField)
        return TooLarge(writer);

    entry.crc = source.crc;
    entry.compressedSize = static_cast<std::uint32_t>(dataSize + overhead);
    entry.uncompressedSize = static_cast<std::uint32_t>(source.bytesRead);

    if (encrypted) {
        if (entry.method == kMethodStored && entry.compressedSize != announcedCompressedSize)
            return ArchiveSizeChanged;
        const auto descriptor =
                BuildDataDescriptor(entry.crc, entry.compressedSize, entry.uncompressedSize);
        if (!WriteAll(writer, descriptor.data(), descriptor.size()))
            return OutputFailed(writer, ArchiveWriteFailed);
        entry.flags = entry.localFlags; // drops the compressor's option bits
        // Every byte of the entry has reached the output before the add reports success.
        if (!writer.sink.Flush())
            return OutputFailed(writer, ArchiveWriteFailed);
    } else {
        // Without encryption the sizes go into the local header itself, rewritten in place.
        if (!(entry.flags & kFlagEncrypted))
            entry.flags &= static_cast<std::uint16_t>(~kFlagDataDescriptor);
        entry.localFlags = entry.flags;
        const std::vector<std::uint8_t> finalHeader = BuildLocalHeader(entry);
        const ArchiveResult rc =
                writer.sink.Rewrite(headerPosition, finalHeader.data(), finalHeader.size());
        if (rc != ArchiveOk)
            return OutputFailed(writer, rc);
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
    if (writer.baseOffset + start > kMaxField)
        writer.failure.tooLarge = true;
    bool ok = !writer.sink.Failed() && !writer.failure.tooLarge;
    for (const std::vector<std::uint8_t> &block : writer.central.Blocks()) {
        if (!ok)
            break;
        ok = WriteAll(writer, block.data(), block.size());
    }
    writer.central.Release();
    const std::uint64_t size = writer.sink.Position() - start;
    // No end record after a failed header: a reader must not be pointed at a torn directory.
    if (writer.failure.tooLarge || size > kMaxField)
        return TooLarge(writer);
    if (!ok)
        return OutputFailed(writer, ArchiveWriteFailed);
    const auto end = BuildEndRecord(count, static_cast<std::uint32_t>(size),
                                    static_cast<std::uint32_t>(writer.baseOffset + start));
    if (!WriteAll(writer, end.data(), end.size()))
        return OutputFailed(writer, ArchiveWriteFailed);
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
    platform::FileSystem &fileSystem =
            options.fileSystem ? *options.fileSystem : platform::DefaultFileSystem();
    auto writer = std::make_unique<ArchiveWriter>(std::move(output), fileSystem);
    if (password)
        writer->password = password;
    writer->seed = options.seed;
    writer->previous = options.previous;
    return new ArchiveHandle{kArchiveHandleKind, writer.release()};
}

ArchiveHandle *CreateArchive(const char *path, const char *password, const ArchiveOptions &options,
                             platform::Status *failure)
{
    platform::Status status = platform::Status::Failure(platform::Operation::Create, ENOENT, "");
    std::unique_ptr<ArchiveOutput> output;
    if (path && *path)
        output = CreateFileOutput(options.fileSystem ? *options.fileSystem
                                                     : platform::DefaultFileSystem(),
                                  path, &status);
    if (failure)
        *failure = status;
    return CreateArchiveOn(std::move(output), password, options);
}

ArchiveResult AddFileEntry(ArchiveHandle *handle, const char *name, const char *path)
{
    if (const ArchiveResult rc = CheckHandle(handle); rc != ArchiveOk)
        return rc;
    ArchiveWriter &writer = *handle->writer;
    writer.failure = {};
    return AddEntry(writer, name, [&](ArchiveSource &source) {
        return OpenFileSource(source, writer.fileSystem, path, *writer.output);
    });
}

ArchiveResult AddMemoryEntry(ArchiveHandle *handle, const char *name, const void *data,
                             std::size_t length)
{
    if (const ArchiveResult rc = CheckHandle(handle); rc != ArchiveOk)
        return rc;
    ArchiveWriter &writer = *handle->writer;
    writer.failure = {};
    return AddEntry(writer, name,
                    [&](ArchiveSource &source) { return OpenMemorySource(source, data, length); });
}

ArchiveFailure LastArchiveFailure(const ArchiveHandle *handle)
{
    if (CheckHandle(handle) != ArchiveOk)
        return {};
    return handle->writer->failure;
}

std::uint64_t ArchiveSize(const ArchiveHandle *handle)
{
    if (CheckHandle(handle) != ArchiveOk)
        return 0;
    return handle->writer->sink.Position();
}

ArchiveResult CloseArchive(ArchiveHandle *handle, std::uint64_t *archiveSize,
                           ArchiveFailure *failure)
{
    if (const ArchiveResult rc = CheckHandle(handle); rc != ArchiveOk)
        return rc;
    std::unique_ptr<ArchiveWriter> writer(handle->writer);
    delete handle;
    writer->failure = {};
    ArchiveResult rc = WriteCentralDirectory(*writer);
    if (!writer->sink.Flush() && rc == ArchiveOk)
        rc = OutputFailed(*writer, ArchiveWriteFailed);
    if (!writer->output->Finish() && rc == ArchiveOk)
        rc = OutputFailed(*writer, ArchiveWriteFailed);
    if (archiveSize)
        *archiveSize = writer->sink.Position();
    if (failure)
        *failure = rc == ArchiveOk ? ArchiveFailure{} : writer->failure;
    return rc;
}

} // namespace vk
