// The byte images of the records an archive is made of (ZIP APPNOTE 4.3), all fields
// little-endian, in field order. Records are built whole and then written in one call.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zip/archive_entry.h"

namespace vk {

// Extended-timestamp fields (header 0x5455, flags 0x07): the local form carries modification,
// access and creation time; the central form the modification time only, under the same flags.
[[nodiscard]] LocalExtraField BuildLocalExtra(std::int64_t modification, std::int64_t access,
                                              std::int64_t creation);
[[nodiscard]] CentralExtraField BuildCentralExtra(std::int64_t modification);

// Local file header, name and extra field; flags, CRC and sizes as held by `entry` (localFlags).
[[nodiscard]] std::vector<std::uint8_t> BuildLocalHeader(const ArchiveEntry &entry);

// Central directory header, name and extra field.
[[nodiscard]] std::vector<std::uint8_t> BuildCentralHeader(const ArchiveEntry &entry);

[[nodiscard]] std::array<std::uint8_t, kDataDescriptorSize>
BuildDataDescriptor(std::uint32_t crc, std::uint32_t compressedSize,
                    std::uint32_t uncompressedSize);

[[nodiscard]] std::array<std::uint8_t, kEndRecordSize>
BuildEndRecord(std::uint16_t entryCount, std::uint32_t directorySize,
               std::uint32_t directoryOffset);

} // namespace vk
