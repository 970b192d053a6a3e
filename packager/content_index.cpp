/*
 * Builds the index record into a zeroed fixed-size area and reads one back. BuildContentIndex and
 * DecodeContentIndex use the same offsets and byte order, so a built record decodes to the same
 * values. Decoding checks only the length; the fields themselves are not checked.
 */
#include "packager/content_index.h"

#include <bit>
#include <cstring>

#include "zip/little_endian.h"

namespace vk {

std::optional<ContentIndex> BuildContentIndex(const DateValue &expiry, std::int32_t tokenProtected,
                                              std::string_view viewerPassword)
{
    if (viewerPassword.size() > kMaxViewerPasswordBytes)
        return std::nullopt;
    ContentIndex index;
    // The double's bits are stored unchanged, so the bit_cast back in DecodeContentIndex gives the
    // identical value.
    PutLe64(&index.area[0], std::bit_cast<std::uint64_t>(expiry.value));
    PutLe32(&index.area[8], static_cast<std::uint32_t>(expiry.status));
    PutLe32(&index.area[12], static_cast<std::uint32_t>(tokenProtected));
    // Skipping the copy for an empty password avoids passing a possibly null data() pointer to
    // memcpy.
    if (!viewerPassword.empty())
        std::memcpy(&index.area[kContentIndexHeadSize], viewerPassword.data(),
                    viewerPassword.size());
    // A 5-byte password gives size 21; the area's bytes past size stay zero.
    index.size = kContentIndexHeadSize + viewerPassword.size();
    return index;
}

std::optional<DecodedContentIndex> DecodeContentIndex(std::span<const std::uint8_t> bytes)
{
    // Accepts 16 to 128 bytes: 16 is a record with no password, 129 is refused.
    if (bytes.size() < kContentIndexHeadSize
        || bytes.size() > kContentIndexHeadSize + kMaxViewerPasswordBytes)
        return std::nullopt;
    DecodedContentIndex decoded;
    decoded.expiry.value = std::bit_cast<double>(GetLe64(&bytes[0]));
    decoded.expiry.status = static_cast<std::int32_t>(GetLe32(&bytes[8]));
    decoded.tokenProtected = static_cast<std::int32_t>(GetLe32(&bytes[12]));
    // The view points into the caller's bytes and is valid only while they live.
    decoded.viewerPassword =
            std::string_view(reinterpret_cast<const char *>(bytes.data()) + kContentIndexHeadSize,
                             bytes.size() - kContentIndexHeadSize);
    return decoded;
}

} // namespace vk
