/*
 * PrepareEntry checks the name and the entry count, BeginEntry writes a provisional local header
 * where the sink stands, the encryption header and data then follow through the sink, and
 * FinishEntry checks what arrived before it appends a data descriptor (with a password) or
 * rewrites the local header (without one). Only a successful FinishEntry records the entry in the
 * central directory.
 */
#include "zip/entry_assembly.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/random_seed.h"
#include "zip/archive_records.h"
#include "zip/archive_stored_suffix.h"

namespace vk {
namespace {

// The greatest offset or size a 32-bit field holds; 0xFFFFFFFF itself would tell a reader to
// look for 64-bit records, which this format never writes.
constexpr std::uint64_t kMaxField = 0xFFFFFFFEu;

bool WriteAll(ArchiveWriter &writer, const std::uint8_t *bytes, std::size_t count)
{
    return WriteBytes(writer, bytes, count) == count;
}

std::uint32_t Overhead(const ArchiveWriter &writer)
{
    // Every size and end-position check adds this, so an encrypted entry's compressed size counts
    // its encryption header.
    return writer.password.empty() ? 0 : kEncryptionHeaderSize;
}

} // namespace

ArchiveResult OutputFailed(ArchiveWriter &writer, ArchiveResult rc)
{
    // Keeps the first cause: the output's failure is copied only when no status is recorded yet,
    // so a status set earlier in the add survives.
    if (writer.failure.status.ok())
        writer.failure.status = writer.output->Failure();
    return rc;
}

ArchiveResult TooLarge(ArchiveWriter &writer)
{
    writer.failure.tooLarge = true;
    return ArchiveWriteFailed;
}

std::size_t WriteBytes(ArchiveWriter &writer, const std::uint8_t *bytes, std::size_t count)
{
    if (count == 0)
        return 0;
    return writer.sink.Put(bytes, count);
}

EntryFacts FactsOf(const ArchiveSource &source)
{
    return {source.externalAttributes, source.accessTime,  source.modificationTime,
            source.creationTime,       source.dosDateTime, source.expectedSize};
}

ArchiveResult PrepareEntry(const ArchiveWriter &writer, const char *name, ArchiveEntry &entry)
{
    if (!name || !*name || std::strlen(name) > kMaxEntryNameLength)
        return ArchiveBadArgument;
    if (writer.central.Count() >= kMaxArchiveEntries)
        return ArchiveBadArgument;
    entry.name = name;
    // Backslash separators become slashes, so the name dir\sub\a.txt is recorded as dir/sub/a.txt.
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    entry.method = IsStoredSuffix(entry.name) ? kMethodStored : kMethodDeflated;
    return ArchiveOk;
}

ArchiveResult BeginEntry(ArchiveWriter &writer, ArchiveEntry &entry, const EntryFacts &facts,
                         std::uint64_t &headerPosition)
{
    const bool encrypted = !writer.password.empty();
    // A failed earlier add may have left the output failed; this add starts from wherever the
    // output really is.
    writer.sink.ClearFailure();
    headerPosition = writer.sink.Position();
    if (writer.sink.Failed())
        return OutputFailed(writer, ArchiveWriteFailed);
    // The header's archive offset is baseOffset plus the sink position and must fit its 32-bit
    // field, or the add fails as too large.
    if (writer.baseOffset + headerPosition > kMaxField)
        return TooLarge(writer);

    // Sizes are not known yet, so every provisional header carries the data-descriptor flag;
    // FinishEntry clears it when it rewrites an unencrypted header.
    entry.flags = encrypted ? (kFlagEncrypted | kFlagDataDescriptor) : kFlagDataDescriptor;
    entry.localFlags = entry.flags;
    entry.dosDateTime = facts.dosDateTime;
    entry.crc = 0;
    // Only a stored entry can announce its compressed size now: a 1000-byte file announces 1000,
    // or 1000 plus kEncryptionHeaderSize with a password. A deflated entry announces 0.
    entry.compressedSize = entry.method == kMethodStored
            ? static_cast<std::uint32_t>(facts.expectedSize + Overhead(writer))
            : 0;
    entry.uncompressedSize = static_cast<std::uint32_t>(facts.expectedSize);
    entry.externalAttributes = facts.externalAttributes;
    entry.localHeaderOffset = static_cast<std::uint32_t>(writer.baseOffset + headerPosition);
    entry.localExtra =
            BuildLocalExtra(facts.modificationTime, facts.accessTime, facts.creationTime);
    entry.centralExtra = BuildCentralExtra(facts.modificationTime);

    const std::vector<std::uint8_t> localHeader = BuildLocalHeader(entry);
    if (!WriteAll(writer, localHeader.data(), localHeader.size()))
        return OutputFailed(writer, ArchiveWriteFailed);
    return ArchiveOk;
}

std::uint32_t NextSeed(ArchiveWriter &writer)
{
    return writer.seed ? writer.seed() : platform::EncryptionSeed();
}

ArchiveResult FinishEntry(ArchiveWriter &writer, ArchiveEntry &entry, std::uint64_t headerPosition,
                          const EncodedData &data)
{
    const bool encrypted = !writer.password.empty();
    const std::uint32_t overhead = Overhead(writer);
    // Read before the sizes are overwritten: an encrypted entry's local header is never rewritten,
    // so a stored entry must match the size it already announced.
    const std::uint32_t announcedCompressedSize = entry.compressedSize;
    // The checks run in a fixed order: an output failure is reported before a cancel, a cancel
    // before an encoder fault, and all of them before a changed source.
    if (writer.sink.Failed())
        return OutputFailed(writer, ArchiveWriteFailed);
    if (data.cancelled)
        return ArchiveCancelled;
    if (!data.outputOk || !data.compressorOk)
        return ArchiveWriteFailed;
    if (data.previousBroken) {
        writer.failure.status = data.previousFailure;
        return ArchivePreviousChanged;
    }
    const std::uint64_t dataSize = data.dataSize;
    // Where the sink stands if nothing was lost. A 5-byte name at position 0 with 100 data bytes
    // and no password ends at kLocalHeaderSize + 5 + kLocalExtraSize + 100.
    const std::uint64_t expectedEnd = headerPosition + kLocalHeaderSize + entry.name.size()
            + kLocalExtraSize + overhead + dataSize;
    if (writer.sink.Position() != expectedEnd)
        return ArchiveWriteFailed; // bytes were lost between the encoder and the archive
    // Only deflate reports a count; stored data is judged by the position check alone.
    if (entry.method == kMethodDeflated
        && data.compressorCount != static_cast<std::uint32_t>(dataSize))
        return ArchiveWriteFailed; // the compressor's count disagrees with the bytes it handed out
    // A source that changed while it was read would be packed torn: refused, deflated or stored.
    if (data.sourceResult != ArchiveOk) {
        writer.failure.status = data.sourceFailure;
        return data.sourceResult;
    }
    if (dataSize + overhead > kMaxField)
        return TooLarge(writer);

    entry.flags |= data.compressorFlags;
    entry.internalAttributes = data.internalAttributes;
    entry.crc = data.crc;
    entry.compressedSize = static_cast<std::uint32_t>(dataSize + overhead);
    entry.uncompressedSize = static_cast<std::uint32_t>(data.bytesRead);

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
        // The final header goes back to headerPosition, over the provisional one BeginEntry wrote
        // there.
        const ArchiveResult rc =
                writer.sink.Rewrite(headerPosition, finalHeader.data(), finalHeader.size());
        if (rc != ArchiveOk)
            return OutputFailed(writer, rc);
    }

    // Reached only after every check passed, so a failed add leaves no central record and the
    // count PrepareEntry checks is unchanged.
    writer.central.Append(BuildCentralHeader(entry));
    return ArchiveOk;
}

} // namespace vk
