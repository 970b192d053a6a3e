// The index record stored as the first entry of every package, "m_ContentIndex.dat":
//
//   offset 0   8 bytes  expiry date, IEEE 754 double, little-endian (0.0: never expires)
//   offset 8   4 bytes  expiry status, signed little-endian (0 valid, 1 invalid, 2 null)
//   offset 12  4 bytes  token flag, signed little-endian (0 password, 1 token)
//   offset 16  n bytes  viewer password, no terminator, no length field (n = size - 16)
//
// No magic number, version or checksum: the viewer knows the record by its entry name and its
// length. See docs/package_format.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "packager/date_value.h"

namespace vk {

inline constexpr const char *kContentIndexName = "m_ContentIndex.dat";
inline constexpr std::size_t kContentIndexHeadSize = 16;
inline constexpr std::size_t kMaxViewerPasswordBytes = 112;

struct ContentIndex
{
    std::array<std::uint8_t, kContentIndexHeadSize + kMaxViewerPasswordBytes> area{};
    std::size_t size = kContentIndexHeadSize;

    [[nodiscard]] std::span<const std::uint8_t> Bytes() const { return {area.data(), size}; }
};

// Assembles the record in a zeroed area; nullopt when the password exceeds 112 bytes (it is
// never cut).
[[nodiscard]] std::optional<ContentIndex> BuildContentIndex(const DateValue &expiry,
                                                            std::int32_t tokenProtected,
                                                            std::string_view viewerPassword);

// What a reader makes of a record; nullopt when it is shorter than the head or longer than 128.
struct DecodedContentIndex
{
    DateValue expiry;
    std::int32_t tokenProtected = 0;
    std::string_view viewerPassword;
};
[[nodiscard]] std::optional<DecodedContentIndex>
DecodeContentIndex(std::span<const std::uint8_t> bytes);

} // namespace vk
