// Writer of encrypted ZIP archives (PKWARE APPNOTE): every entry encrypted with the traditional
// cipher, sizes and CRC in a data descriptor after the data, stored or deflated by name, then
// the central directory and the end record. Driven through a handle; no exceptions, result codes.
//
// Layout and limits are described in docs/package_format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "zip/archive_output.h"

namespace vk {

using ArchiveResult = std::uint32_t;

inline constexpr ArchiveResult ArchiveOk = 0;
// The output cannot be created; a source cannot be opened or its information read.
inline constexpr ArchiveResult ArchiveOpenFailed = 0x200;
// Reading a source failed part way; the entry is not recorded.
inline constexpr ArchiveResult ArchiveReadFailed = 0x800;
// A record or data was not written in full, the compressor reported a fault, or the archive
// would pass the 32-bit offsets of the format.
inline constexpr ArchiveResult ArchiveWriteFailed = 0x400;
// Null handle, empty name or one over kMaxEntryNameLength bytes, null or empty memory source,
// an entry of more than kMaxEntrySize bytes, or an entry beyond kMaxArchiveEntries.
inline constexpr ArchiveResult ArchiveBadArgument = 0x10000;
// The handle's kind tag is not kArchiveHandleKind.
inline constexpr ArchiveResult ArchiveWrongHandle = 0x80000;
// Repositioning the output failed while a local header was rewritten (no password only).
inline constexpr ArchiveResult ArchiveSeekFailed = 0x2000000;
// A source changed while it was read: it gave more or fewer bytes than its size when opened, or
// its size or modification time differs afterwards. Stored and deflated entries alike.
inline constexpr ArchiveResult ArchiveSizeChanged = 0x4000000;
// The build's stop flag was set while the entry was encoded; the entry is incomplete.
inline constexpr ArchiveResult ArchiveCancelled = 0x8000000;
// The previous package (ArchiveOptions::previous) could not be read again, or changed, between
// proving an entry's stream and copying it, after part of it was written: the entry cannot be
// completed.
inline constexpr ArchiveResult ArchivePreviousChanged = 0x10000000;

inline constexpr std::uint32_t kArchiveHandleKind = 2;

// The most entries one archive holds (the end record counts them in 16 bits).
inline constexpr std::size_t kMaxArchiveEntries = 65535;

// The largest entry, in bytes: its data plus the 12-byte encryption header must stay below
// 0xFFFFFFFF, the value that would announce 64-bit sizes to a reader.
inline constexpr std::uint64_t kMaxEntrySize = 0xFFFFFFFEu - 12;

// The longest entry name, in bytes.
inline constexpr std::size_t kMaxEntryNameLength = 259;

struct ArchiveWriter;
class PreviousPackage;

// What callers hold between CreateArchive and CloseArchive. Owns the writer.
struct ArchiveHandle
{
    std::uint32_t kind = kArchiveHandleKind;
    ArchiveWriter *writer = nullptr;
};

struct ArchiveOptions
{
    // Seeds the random bytes of each entry's encryption header; called once per entry.
    // Empty: platform::EncryptionSeed. Tests fix it to get repeatable archives.
    std::function<std::uint32_t()> seed;
    // Opens the sources and creates the output of CreateArchive. Null: the real file system.
    // Not owned; it must outlive the handle.
    platform::FileSystem *fileSystem = nullptr;
    // The package this one replaces: a deflated file unchanged since it takes its proven stream
    // from there instead of being compressed again (the bytes written are the same). Null:
    // every file is compressed. Not owned; it must outlive the handle.
    const PreviousPackage *previous = nullptr;
};

// What lies behind a failed add or close, for a message that names the real cause.
struct ArchiveFailure
{
    // The operating-system call that failed (writing the output, opening or reading a source),
    // with its errno and path; Ok when no call failed.
    platform::Status status;
    // The archive would have passed the 32-bit sizes and offsets of the format.
    bool tooLarge = false;
};

// Creates (or truncates) the file at `path` and returns a handle to a writer on it, or null when
// the file cannot be created (`failure`, when given, says why). A null or empty `password` writes
// the entries unencrypted.
[[nodiscard]] ArchiveHandle *CreateArchive(const char *path, const char *password,
                                           const ArchiveOptions &options = {},
                                           platform::Status *failure = nullptr);

// As above, on a caller's output (null `output` gives null).
[[nodiscard]] ArchiveHandle *CreateArchiveOn(std::unique_ptr<ArchiveOutput> output,
                                             const char *password,
                                             const ArchiveOptions &options = {});

// Appends one entry named `name` ('\' becomes '/') holding the content of the file at `path`,
// opened through the options' file system.
// Names ending in .zip .gz .tgz .Z .zoo .arc .lzh .arj (any case) are stored, others deflated.
// On a non-zero result the entry is not recorded (whatever was written of it stays in the
// output, outside the central directory) and the writer stays usable for more adds and the close.
[[nodiscard]] ArchiveResult AddFileEntry(ArchiveHandle *handle, const char *name, const char *path);

// As AddFileEntry, with the `length` bytes at `data` as the content, read during the call only.
// Dated by the local wall-clock time.
[[nodiscard]] ArchiveResult AddMemoryEntry(ArchiveHandle *handle, const char *name,
                                           const void *data, std::size_t length);

// Why the last add of this handle failed; empty after a successful add or for a bad handle.
[[nodiscard]] ArchiveFailure LastArchiveFailure(const ArchiveHandle *handle);

// Bytes of the archive written so far (all of it after a successful close). 0 for a bad handle.
[[nodiscard]] std::uint64_t ArchiveSize(const ArchiveHandle *handle);

// Writes the central directory and the end record, closes the output and releases the writer
// and the handle. Returns ArchiveOk only when every byte of both records reached the output and
// the output closed cleanly; `archiveSize`, when given, receives the bytes written, and `failure`
// why the close failed. A null or wrong handle is left untouched (ArchiveBadArgument /
// ArchiveWrongHandle).
[[nodiscard]] ArchiveResult CloseArchive(ArchiveHandle *handle,
                                         std::uint64_t *archiveSize = nullptr,
                                         ArchiveFailure *failure = nullptr);

} // namespace vk
