#include "packager/package_limits.h"

#include "zip/archive_entry.h"
#include "zip/archive_stored_suffix.h"

namespace vk {

std::uint64_t LeastEntryBytes(std::string_view entryName, std::uint64_t size) noexcept
{
    // Two bits per 258-byte match: 258 * 8 / 2 bytes in for every byte out.
    constexpr std::uint64_t kDensestDeflate = 1032;
    const std::uint64_t data = IsStoredSuffix(entryName) ? size : size / kDensestDeflate;
    return std::uint64_t{kLocalHeaderSize} + entryName.size() + kLocalExtraSize
            + kEncryptionHeaderSize + data + kDataDescriptorSize;
}

} // namespace vk
