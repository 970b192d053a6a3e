#include "packager/content_index.h"

#include <bit>
#include <cstring>

namespace vk {
namespace {

void PutLe(std::uint8_t *out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLe(const std::uint8_t *in, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

} // namespace

std::optional<ContentIndex> BuildContentIndex(const DateValue &expiry, std::int32_t tokenProtected,
                                              std::string_view viewerPassword)
{
    if (viewerPassword.size() > kMaxViewerPasswordBytes)
        return std::nullopt;
    ContentIndex index;
    PutLe(&index.area[0], std::bit_cast<std::uint64_t>(expiry.value), 8);
    PutLe(&index.area[8], static_cast<std::uint32_t>(expiry.status), 4);
    PutLe(&index.area[12], static_cast<std::uint32_t>(tokenProtected), 4);
    if (!viewerPassword.empty())
        std::memcpy(&index.area[kContentIndexHeadSize], viewerPassword.data(),
                    viewerPassword.size());
    index.size = kContentIndexHeadSize + viewerPassword.size();
    return index;
}

std::optional<DecodedContentIndex> DecodeContentIndex(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kContentIndexHeadSize
        || bytes.size() > kContentIndexHeadSize + kMaxViewerPasswordBytes)
        return std::nullopt;
    DecodedContentIndex decoded;
    decoded.expiry.value = std::bit_cast<double>(GetLe(&bytes[0], 8));
    decoded.expiry.status =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(&bytes[8], 4)));
    decoded.tokenProtected =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(&bytes[12], 4)));
    decoded.viewerPassword =
            std::string_view(reinterpret_cast<const char *>(bytes.data()) + kContentIndexHeadSize,
                             bytes.size() - kContentIndexHeadSize);
    return decoded;
}

} // namespace vk
