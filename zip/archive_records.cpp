/*
 * Builds the byte images of the ZIP records a writer emits: local and central headers, data
 * descriptor, end record and the extended-timestamp extra fields. Each builder sizes one buffer
 * for the whole record, writes the "PK" signature and then every field little-endian at a fixed
 * offset. Both headers hand their 26 shared fields to one helper, which the local header calls
 * right after its signature and the central header after its extra "version made by" word. The
 * name and then the extra field follow the fixed part.
 */
#include "zip/archive_records.h"

#include <algorithm>
#include <string>

#include "zip/little_endian.h"

namespace vk {
namespace {

// The two bytes after "PK" give the record kind, as the builders below pass them: 3,4 local
// header; 1,2 central header; 7,8 data descriptor; 5,6 end record.
void PutSignature(std::uint8_t *p, std::uint8_t third, std::uint8_t fourth)
{
    p[0] = 'P';
    p[1] = 'K';
    p[2] = third;
    p[3] = fourth;
}

constexpr std::uint16_t kExtendedTimestampId = 0x5455; // "UT"
constexpr std::uint8_t kTimestampFlags = 0x07; // modification, access, creation

// The 26 bytes both headers carry in the same order, from "version needed to extract" to
// "extra field length"; they differ only in the flags and the extra field they announce.
void PutSharedFields(std::uint8_t *p, const ArchiveEntry &entry, std::uint16_t flags,
                     std::size_t extraLength)
{
    PutLe16(p, entry.versionNeeded);
    PutLe16(p + 2, flags);
    PutLe16(p + 4, entry.method);
    // The packed DOS value holds the time word in its low 16 bits and the date word in its high 16
    // bits, so the time is written first, as the header order requires.
    PutLe16(p + 6, static_cast<std::uint16_t>(entry.dosDateTime));
    PutLe16(p + 8, static_cast<std::uint16_t>(entry.dosDateTime >> 16));
    PutLe32(p + 10, entry.crc);
    PutLe32(p + 14, entry.compressedSize);
    PutLe32(p + 18, entry.uncompressedSize);
    PutLe16(p + 22, static_cast<std::uint16_t>(entry.name.size()));
    PutLe16(p + 24, static_cast<std::uint16_t>(extraLength));
}

template <std::size_t N>
void PutNameAndExtra(std::uint8_t *p, const std::string &name,
                     const std::array<std::uint8_t, N> &extra)
{
    // The extra field starts right where the name ends, so `p` must have room for name.size() + N
    // bytes, which the callers' buffer sizes include.
    std::copy(name.begin(), name.end(), p);
    std::copy(extra.begin(), extra.end(), p + name.size());
}

} // namespace

LocalExtraField BuildLocalExtra(std::int64_t modification, std::int64_t access,
                                std::int64_t creation)
{
    LocalExtraField f{};
    PutLe16(&f[0], kExtendedTimestampId);
    // The data length 13 counts the flags byte plus three 4-byte times (1 + 3 × 4), excluding the
    // 4-byte id and length words.
    PutLe16(&f[2], 13);
    f[4] = kTimestampFlags;
    // Only the low 32 bits of each time fit the field.
    PutLe32(&f[5], static_cast<std::uint32_t>(modification));
    PutLe32(&f[9], static_cast<std::uint32_t>(access));
    PutLe32(&f[13], static_cast<std::uint32_t>(creation));
    return f;
}

CentralExtraField BuildCentralExtra(std::int64_t modification)
{
    CentralExtraField f{};
    PutLe16(&f[0], kExtendedTimestampId);
    // Only the flags byte and one 4-byte time follow (1 + 4), even though the flags still announce
    // all three times.
    PutLe16(&f[2], 5);
    f[4] = kTimestampFlags;
    PutLe32(&f[5], static_cast<std::uint32_t>(modification));
    return f;
}

std::vector<std::uint8_t> BuildLocalHeader(const ArchiveEntry &entry)
{
    // The whole record is allocated at its final size up front, so the helpers write into it by
    // offset without growing it.
    std::vector<std::uint8_t> b(kLocalHeaderSize + entry.name.size() + entry.localExtra.size());
    std::uint8_t *p = b.data();
    PutSignature(p, 3, 4);
    PutSharedFields(p + 4, entry, entry.localFlags, entry.localExtra.size());
    PutNameAndExtra(p + kLocalHeaderSize, entry.name, entry.localExtra);
    return b;
}

std::vector<std::uint8_t> BuildCentralHeader(const ArchiveEntry &entry)
{
    std::vector<std::uint8_t> b(kCentralHeaderSize + entry.name.size() + entry.centralExtra.size());
    std::uint8_t *p = b.data();
    PutSignature(p, 1, 2);
    PutLe16(p + 4, entry.versionMadeBy);
    // In the central header "version made by" occupies offset 4, so the shared block starts 2
    // bytes later than in the local header and the fields after it begin at offset 32.
    PutSharedFields(p + 6, entry, entry.flags, entry.centralExtra.size());
    PutLe16(p + 32, 0); // comment length
    PutLe16(p + 34, 0); // disk number start
    PutLe16(p + 36, entry.internalAttributes);
    PutLe32(p + 38, entry.externalAttributes);
    PutLe32(p + 42, entry.localHeaderOffset);
    PutNameAndExtra(p + kCentralHeaderSize, entry.name, entry.centralExtra);
    return b;
}

std::array<std::uint8_t, kDataDescriptorSize>
BuildDataDescriptor(std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t uncompressedSize)
{
    std::array<std::uint8_t, kDataDescriptorSize> b{};
    PutSignature(b.data(), 7, 8);
    PutLe32(&b[4], crc);
    PutLe32(&b[8], compressedSize);
    PutLe32(&b[12], uncompressedSize);
    return b;
}

std::array<std::uint8_t, kEndRecordSize>
BuildEndRecord(std::uint16_t entryCount, std::uint32_t directorySize, std::uint32_t directoryOffset)
{
    std::array<std::uint8_t, kEndRecordSize> b{};
    PutSignature(b.data(), 5, 6);
    PutLe16(&b[4], 0); // this disk
    PutLe16(&b[6], 0); // disk holding the central directory
    // The same count is written both as the entries on this disk and as the total, since both disk
    // numbers are 0.
    PutLe16(&b[8], entryCount);
    PutLe16(&b[10], entryCount);
    PutLe32(&b[12], directorySize);
    PutLe32(&b[16], directoryOffset);
    PutLe16(&b[20], 0); // comment length
    return b;
}

} // namespace vk
