/*
 * Implements the handle-based archive writer. Creation wraps an output in an ArchiveWriter reached
 * through the handle. Each add prepares the entry, opens its source into the writer's one shared
 * ArchiveSource, begins the entry, and encodes the data through the writer's encoder. The close
 * emits the central directory gathered from finished entries, then the end record, and frees
 * writer and handle. Every public call first checks the handle's kind tag.
 */
#include "zip/archive_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_system.h"
#include "zip/archive_records.h"
#include "zip/entry_assembly.h"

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

template <typename OpenSource>
ArchiveResult AddEntry(ArchiveWriter &writer, const char *name, OpenSource openSource)
{
    ArchiveEntry entry;
    if (const ArchiveResult rc = PrepareEntry(writer, name, entry); rc != ArchiveOk)
        return rc;
    ArchiveSource &source = writer.source;
    // The source's own status is copied before the source is closed, so LastArchiveFailure can
    // name the call that failed.
    if (const ArchiveResult rc = openSource(source); rc != ArchiveOk) {
        writer.failure.status = source.failure;
        CloseSource(source);
        return rc;
    }
    // The facts are taken from the opened source before the entry is begun, and the same facts
    // give the check byte passed to the encoder.
    const EntryFacts facts = FactsOf(source);
    std::uint64_t headerPosition = 0;
    if (const ArchiveResult rc = BeginEntry(writer, entry, facts, headerPosition);
        rc != ArchiveOk) {
        CloseSource(source);
        return rc;
    }
    SinkOutput output(writer);
    const EncodedData data = writer.encoder.Encode(
            source, entry.method, writer.password.empty() ? nullptr : writer.password.c_str(),
            NextSeed(writer), CheckByteOf(facts), output,
            {.previous = writer.previous, .entryName = entry.name});
    // The source is closed before FinishEntry whatever Encode reported, so a file is not held open
    // past its entry.
    CloseSource(source);
    return FinishEntry(writer, entry, headerPosition, data);
}

ArchiveResult WriteCentralDirectory(ArchiveWriter &writer)
{
    // A second call does nothing and reports success, so the directory is written at most once.
    if (writer.centralWritten)
        return ArchiveOk;
    writer.centralWritten = true;
    writer.sink.ClearFailure();
    const std::uint64_t start = writer.sink.Position();
    // The end record counts entries in 16 bits; kMaxArchiveEntries, 65535, is the largest count
    // this cast keeps.
    const auto count = static_cast<std::uint16_t>(writer.central.Count());
    // The directory's offset, counted from the output's start offset, must fit a 32-bit field.
    if (writer.baseOffset + start > kMaxField)
        writer.failure.tooLarge = true;
    bool ok = !writer.sink.Failed() && !writer.failure.tooLarge;
    for (const std::vector<std::uint8_t> &block : writer.central.Blocks()) {
        if (!ok)
            break;
        ok = WriteAll(writer, block.data(), block.size());
    }
    // The stored headers are freed whether or not they were written, since centralWritten keeps
    // this function from running again.
    writer.central.Release();
    const std::uint64_t size = writer.sink.Position() - start;
    // No end record after a failed header: a reader must not be pointed at a torn directory.
    if (writer.failure.tooLarge || size > kMaxField)
        return TooLarge(writer);
    if (!ok)
        return OutputFailed(writer, ArchiveWriteFailed);
    // The end record takes the entry count, the directory's size and its offset including
    // baseOffset, each checked above to fit its field.
    const auto end = BuildEndRecord(count, static_cast<std::uint32_t>(size),
                                    static_cast<std::uint32_t>(writer.baseOffset + start));
    if (!WriteAll(writer, end.data(), end.size()))
        return OutputFailed(writer, ArchiveWriteFailed);
    return ArchiveOk;
}

} // namespace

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
    // A null or empty path leaves this create failure with ENOENT, and the null output then makes
    // CreateArchiveOn return null.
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
    // Cleared first so LastArchiveFailure describes only this add.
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
    // The handle is freed at once and the writer when this returns, so the handle is invalid
    // afterwards whatever the result.
    std::unique_ptr<ArchiveWriter> writer(handle->writer);
    delete handle;
    writer->failure = {};
    ArchiveResult rc = WriteCentralDirectory(*writer);
    // Flush and Finish run even after a failure, but the first failure's code is the one returned.
    if (!writer->sink.Flush() && rc == ArchiveOk)
        rc = OutputFailed(*writer, ArchiveWriteFailed);
    if (!writer->output->Finish() && rc == ArchiveOk)
        rc = OutputFailed(*writer, ArchiveWriteFailed);
    if (archiveSize)
        *archiveSize = writer->sink.Position();
    // A failure is reported only with a non-zero result.
    if (failure)
        *failure = rc == ArchiveOk ? ArchiveFailure{} : writer->failure;
    return rc;
}

} // namespace vk
