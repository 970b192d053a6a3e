// Slicing by eight: eight tables let one loop pass fold eight input bytes into the CRC with
// independent look-ups; the tail goes through the byte table alone.
#include "zip/crc32.h"

#include <cstring>

namespace vk {
namespace {

using SliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr SliceTables MakeSliceTables()
{
    SliceTables t{};
    t[0] = Crc32Table;
    for (std::size_t k = 1; k < t.size(); ++k)
        for (std::size_t n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ Crc32Table[t[k - 1][n] & 0xFF];
    return t;
}

constexpr SliceTables kSlices = MakeSliceTables();
static_assert(kSlices[0][1] == 0x77073096u, "the standard CRC-32 table");

inline std::uint32_t LoadLe32(const unsigned char *p) noexcept
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
}

} // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void *bytes, std::size_t length) noexcept
{
    if (bytes == nullptr)
        return 0;
    auto p = static_cast<const unsigned char *>(bytes);
    std::uint32_t c = ~crc;
    for (; length >= 8; length -= 8, p += 8) {
        const std::uint32_t lo = c ^ LoadLe32(p);
        const std::uint32_t hi = LoadLe32(p + 4);
        c = kSlices[7][lo & 0xFF] ^ kSlices[6][(lo >> 8) & 0xFF] ^ kSlices[5][(lo >> 16) & 0xFF]
                ^ kSlices[4][lo >> 24] ^ kSlices[3][hi & 0xFF] ^ kSlices[2][(hi >> 8) & 0xFF]
                ^ kSlices[1][(hi >> 16) & 0xFF] ^ kSlices[0][hi >> 24];
    }
    for (; length > 0; --length, ++p)
        c = Crc32Table[(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

} // namespace vk
