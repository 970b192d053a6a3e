// The assembler's side of adding an entry to an open writer: the checks before anything is
// written, the local header, and after the data the descriptor and the central directory record.
// Always called on the thread that owns the writer, strictly in the order of the entries.
#pragma once

#include <cstdint>

#include "zip/archive_writer_state.h"
#include "zip/entry_encoder.h"

namespace vk {

// What the local header records of a source, known as soon as it is open.
struct EntryFacts
{
    std::uint32_t externalAttributes = 0;
    std::int64_t accessTime = 0;
    std::int64_t modificationTime = 0;
    std::int64_t creationTime = 0;
    std::uint32_t dosDateTime = 0;
    std::uint64_t expectedSize = 0;
};

[[nodiscard]] EntryFacts FactsOf(const ArchiveSource &source);

// The encryption header's check byte: the high byte of the DOS time word.
[[nodiscard]] inline std::uint8_t CheckByteOf(const EntryFacts &facts)
{
    return static_cast<std::uint8_t>(facts.dosDateTime >> 8);
}

// Checks the name and the entry count and fills in the name and method. ArchiveBadArgument when
// the entry cannot be added; nothing is written either way.
[[nodiscard]] ArchiveResult PrepareEntry(const ArchiveWriter &writer, const char *name,
                                         ArchiveEntry &entry);

// Writes the local header of `entry` from `facts` at the current end of the archive and keeps
// its position in `headerPosition`. On failure the entry is abandoned (the writer stays usable).
[[nodiscard]] ArchiveResult BeginEntry(ArchiveWriter &writer, ArchiveEntry &entry,
                                       const EntryFacts &facts, std::uint64_t &headerPosition);

// The seed of the next entry's encryption header, drawn in the order of the entries.
[[nodiscard]] std::uint32_t NextSeed(ArchiveWriter &writer);

// After the entry's encryption header and data reached the writer's sink: judges the data, writes
// the descriptor (or rewrites the local header without password) and records the entry.
[[nodiscard]] ArchiveResult FinishEntry(ArchiveWriter &writer, ArchiveEntry &entry,
                                        std::uint64_t headerPosition, const EncodedData &data);

// An EntryOutput writing straight into the writer's sink.
class SinkOutput final : public EntryOutput
{
public:
    explicit SinkOutput(ArchiveWriter &writer) : m_Writer(writer) { }
    bool Put(const std::uint8_t *bytes, std::size_t count) override
    {
        return WriteBytes(m_Writer, bytes, count) == count;
    }

private:
    ArchiveWriter &m_Writer;
};

} // namespace vk
