// One finished entry as its central directory header will describe it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vk {

// Sizes of the fixed records and extra fields (ZIP APPNOTE 4.3.7, 4.3.9, 4.3.12, 4.3.16, 4.5.3
// and the extended-timestamp field 0x5455).
inline constexpr std::uint32_t kLocalHeaderSize = 30;
inline constexpr std::uint32_t kCentralHeaderSize = 46;
inline constexpr std::uint32_t kDataDescriptorSize = 16;
inline constexpr std::uint32_t kEndRecordSize = 22;
inline constexpr std::uint32_t kLocalExtraSize = 17;
inline constexpr std::uint32_t kCentralExtraSize = 9;
inline constexpr std::uint32_t kEncryptionHeaderSize = 12;

inline constexpr std::uint16_t kVersionMadeBy = 0x0B17; // host 11, version 2.3
inline constexpr std::uint16_t kVersionNeeded = 20; // 2.0: deflate and traditional encryption
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// External attributes: DOS bits in the low byte, a Unix mode in the upper 16 bits.
inline constexpr std::uint32_t kExternalRegularFile = 0x80000000; // S_IFREG << 16
inline constexpr std::uint32_t kExternalDirectory = 0x40000000; // S_IFDIR << 16
inline constexpr std::uint32_t kExternalOwnerRead = 0x01000000; // S_IRUSR << 16
inline constexpr std::uint32_t kExternalOwnerWrite = 0x00800000; // S_IWUSR << 16
inline constexpr std::uint32_t kExternalOwnerExecute = 0x00400000; // S_IXUSR << 16

using LocalExtraField = std::array<std::uint8_t, kLocalExtraSize>;
using CentralExtraField = std::array<std::uint8_t, kCentralExtraSize>;

struct ArchiveEntry
{
    std::uint16_t versionMadeBy = kVersionMadeBy;
    std::uint16_t versionNeeded = kVersionNeeded;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint16_t internalAttributes = 0;
    std::uint16_t localFlags = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
    std::string name; // '/' separated, at most kMaxEntryNameLength bytes
    LocalExtraField localExtra{};
    CentralExtraField centralExtra{};
};

} // namespace vk
