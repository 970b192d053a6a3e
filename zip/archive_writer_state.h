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
#include "zip/deflate/deflate.h"
#include "zip/entry_reuse.h"
#include "zip/traditional_cipher.h"

namespace vk {

// Entry data moves through this buffer: the store loop's reads, the compressor's output.
inline constexpr std::size_t kIoBufferSize = 16384;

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
    bool encrypting = false; // WriteBytes encrypts while set
    CipherKeys keys;
    std::function<std::uint32_t()> seed;
    const PreviousPackage *previous = nullptr; // offers proven streams for deflated entries
    std::vector<std::uint8_t> reused; // a proven stream kept in memory
    CentralDirectoryStore central; // the headers of the finished entries
    DeflateContextPtr compressor; // from the first deflated entry on
    ArchiveSource source;
    std::array<std::uint8_t, kIoBufferSize> ioBuffer{};
};

// Writes `count` bytes of entry data or header, encrypted while `encrypting` is set (into the
// sink's buffer; `bytes` are never changed). Returns `count`, or 0 when the output failed.
[[nodiscard]] std::size_t WriteBytes(ArchiveWriter &writer, const std::uint8_t *bytes,
                                     std::size_t count);

// Deflates the current source into the archive. False when the compressor reported a fault;
// `compressedSize` receives its count of compressed bytes and `entry.flags` its option bits.
[[nodiscard]] bool CompressEntry(ArchiveWriter &writer, ArchiveEntry &entry,
                                 std::uint32_t &compressedSize);

} // namespace vk
