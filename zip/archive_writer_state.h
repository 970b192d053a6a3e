// The state behind an ArchiveHandle, shared by the writer and its compressor driver.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zip/archive_entry.h"
#include "zip/archive_output.h"
#include "zip/archive_sink.h"
#include "zip/archive_source.h"
#include "zip/central_directory_store.h"
#include "zip/entry_encoder.h"

namespace vk {

struct ArchiveWriter
{
    ArchiveWriter(std::unique_ptr<ArchiveOutput> out, platform::FileSystem &files)
        : output(std::move(out)),
          sink(*output),
          baseOffset(output->StartOffset()),
          fileSystem(files)
    {
    }

    std::string password; // empty: entries are not encrypted
    std::unique_ptr<ArchiveOutput> output;
    ArchiveSink sink;
    std::uint64_t baseOffset;
    platform::FileSystem &fileSystem; // opens the file sources
    ArchiveFailure failure; // why the last add failed
    bool centralWritten = false;
    std::function<std::uint32_t()> seed;
    const PreviousPackage *previous = nullptr; // offers proven streams for deflated entries
    CentralDirectoryStore central; // the headers of the finished entries
    ArchiveSource source; // of an entry added on the writer's own thread
    EntryEncoder encoder; // encodes the entries added on the writer's own thread
};

// Writes `count` bytes as they are (entry data arrives encrypted). Returns `count`, or 0 when the
// output failed.
[[nodiscard]] std::size_t WriteBytes(ArchiveWriter &writer, const std::uint8_t *bytes,
                                     std::size_t count);

// The result of a failed write of the writer's output, with the output's reason kept.
ArchiveResult OutputFailed(ArchiveWriter &writer, ArchiveResult rc);
// A failure because the archive would pass the format's 32-bit sizes and offsets.
ArchiveResult TooLarge(ArchiveWriter &writer);

} // namespace vk
