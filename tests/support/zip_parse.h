// A small, strict reader of the archives our writer produces, for tests: every record is found
// where the others say it is, every field is kept for inspection, and an entry can be decrypted
// and inflated (zlib, test side only) back to its content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vk::test {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] std::uint16_t Le16(const Bytes &b, std::size_t at);
[[nodiscard]] std::uint32_t Le32(const Bytes &b, std::size_t at);

// What both headers hold: where they start, the fields they share (in the same order in each),
// the name and the extra field.
struct SharedHeaderFields
{
    std::size_t offset = 0; // of the signature
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::string name;
    Bytes extra;
};

struct LocalHeader : SharedHeaderFields
{
    std::size_t dataOffset = 0; // first byte after the extra field
};

struct CentralHeader : SharedHeaderFields
{
    std::uint16_t versionMadeBy = 0;
    std::uint16_t commentLength = 0;
    std::uint16_t diskStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
};

struct DataDescriptor
{
    std::size_t offset = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
};

struct EndRecord
{
    std::size_t offset = 0;
    std::uint16_t disk = 0;
    std::uint16_t directoryDisk = 0;
    std::uint16_t entriesOnDisk = 0;
    std::uint16_t totalEntries = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t directoryOffset = 0;
    std::uint16_t commentLength = 0;
};

struct ParsedEntry
{
    CentralHeader central;
    LocalHeader local;
    bool hasDescriptor = false; // general-purpose flag bit 3
    DataDescriptor descriptor;
};

struct ParsedArchive
{
    std::vector<ParsedEntry> entries;
    EndRecord end;
};

// Parses `bytes` as an archive without comment: the end record in its last 22 bytes, the central
// directory where the end record says, each local header at its central header's offset, its
// data descriptor (signed) right after the data. False, with a reason, on any inconsistency.
[[nodiscard]] bool ParseArchive(const Bytes &bytes, ParsedArchive &archive, std::string &error);

// The entry's data as stored (after the local header, encryption header included).
[[nodiscard]] Bytes RawData(const Bytes &bytes, const ParsedEntry &entry);

// Decrypts an encrypted entry with `password` (the 12-byte header first; its last byte goes to
// `checkByte` when given), inflates a deflated one, and checks the CRC and size against the
// central header. False, with a reason, when any step fails.
[[nodiscard]] bool ExtractEntry(const Bytes &bytes, const ParsedEntry &entry, const char *password,
                                Bytes &content, std::string &error,
                                std::uint8_t *checkByte = nullptr);

// Inflates a raw deflate stream (zlib). False when the stream is damaged or does not end.
[[nodiscard]] bool InflateRaw(const Bytes &stream, Bytes &out);

[[nodiscard]] Bytes ReadWholeFile(const std::string &path);

} // namespace vk::test
