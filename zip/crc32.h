// CRC-32 of the ZIP format: reflected polynomial 0xEDB88320, complemented on entry and exit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vk {

namespace detail {
constexpr std::array<std::uint32_t, 256> MakeCrc32Table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    return table;
}
} // namespace detail

// The byte table of the CRC; it also drives the key schedule of the traditional cipher.
inline constexpr std::array<std::uint32_t, 256> Crc32Table = detail::MakeCrc32Table();

// Continues `crc` over `length` bytes. Start an entry at 0 and feed its chunks in order; any split
// gives the same result as one pass. A null `bytes` returns 0 whatever `crc` was.
[[nodiscard]] std::uint32_t Crc32Update(std::uint32_t crc, const void *bytes,
                                        std::size_t length) noexcept;

} // namespace vk
