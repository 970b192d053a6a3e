// Reads a package back: its central directory, and each entry decrypted, inflated and checked
// against its CRC-32, streamed in chunks (ZIP APPNOTE 4.3).
//
// A package may be hostile, so every reader works in time and memory linear in the file's size:
// the directory is read in bounded pieces and must fit between the data and the end record, with
// no more entries than its size can hold; entries that share a local header or whose data would
// overlap the next entry are refused when the package is opened (so no byte of the file is
// inflated twice); and an entry never inflates past the size it declares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "zip/traditional_cipher.h"

namespace vk {

// Buffers and an inflater that Extract keeps from one call to the next, for a caller extracting
// many entries on one thread: without them each call allocates its own, and on a tree of small
// files the allocator hands that memory back and faults it in again for every entry.
class ExtractBuffers
{
public:
    ExtractBuffers();
    ~ExtractBuffers();
    ExtractBuffers(const ExtractBuffers &) = delete;
    ExtractBuffers &operator=(const ExtractBuffers &) = delete;

private:
    friend class ArchiveReader;
    struct Inflater;
    std::unique_ptr<Inflater> m_Inflater; // started on first use, reset for each entry
    std::vector<std::uint8_t> m_In, m_Out, m_Reencrypted;
};

struct DirectoryEntry
{
    std::string name; // the bytes of the central directory's name
    std::uint16_t versionMadeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0; // DOS time word: its high byte is the encryption check byte
    std::uint16_t date = 0; // DOS date word
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t localHeaderOffset = 0;
    std::uint64_t dataOffset = 0; // first byte after the local header
    // Seconds since 1970 from the extended-timestamp fields, where present.
    std::optional<std::int64_t> modificationTime; // central directory
    std::optional<std::int64_t> accessTime; // local header
    std::optional<std::int64_t> creationTime; // local header
};

class ArchiveReader
{
public:
    ArchiveReader() = default;
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    // Opens the file through `fileSystem` (which must outlive the reader) and reads its central
    // directory and every entry's local header. False, with Error(), when it is not a ZIP archive
    // this reader understands, or is damaged or crafted so that reading it would take more than
    // linear time or memory. The file stays open until the reader is destroyed: it can be read
    // on after its name has been given to another file.
    [[nodiscard]] bool Open(platform::FileSystem &fileSystem, const std::string &path);

    [[nodiscard]] const std::vector<DirectoryEntry> &Entries() const { return m_Entries; }
    [[nodiscard]] std::uint64_t FileSize() const { return m_FileSize; }
    [[nodiscard]] const std::string &Error() const { return m_Error; }

    // Decrypts `entry` with `password`, inflates it when deflated and hands the content to `sink`
    // in chunks, never more bytes than the entry declares. Returns nullopt when the content is
    // sound (check byte, inflation, size and CRC-32 all agree with the central directory), else
    // what is wrong. Only for entries of Entries(). `stored`, when given, receives the entry's
    // data as the package holds it once decrypted (for a deflated entry its deflate stream), each
    // piece before the content it yields. `readError`, when given, receives the errno of a failed
    // read that ended the extraction (0 when none did). `reencrypt`, when given with `stored`,
    // makes `stored` receive the data encrypted afresh under those keys instead, advancing them:
    // for handing the data on under another encryption header, at little more than the cost of
    // decrypting it. `buffers`, when given, are used instead of allocating. Several threads may
    // extract at once, each with its own buffers.
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    [[nodiscard]] std::optional<std::string>
    Extract(const DirectoryEntry &entry, const char *password, const Sink &sink,
            const Sink &stored = {}, int *readError = nullptr, CipherKeys *reencrypt = nullptr,
            ExtractBuffers *buffers = nullptr) const;
    [[nodiscard]] const std::string &Path() const { return m_Path; }

private:
    // Reads exactly `size` bytes; false on a failed read (its errno in *error) or a short one.
    bool ReadAt(std::uint64_t offset, void *buffer, std::size_t size, int *error = nullptr) const;
    bool ReadDirectory(std::uint64_t offset, std::uint64_t size, std::size_t count);
    bool ReadLocalHeaders(std::uint64_t directoryOffset);
    bool Refuse(std::string problem);

    std::unique_ptr<platform::ReadableFile> m_File;
    std::string m_Path; // as printed
    std::uint64_t m_FileSize = 0;
    std::vector<DirectoryEntry> m_Entries;
    std::string m_Error;
};

} // namespace vk
