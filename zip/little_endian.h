// Little-endian fields, the byte order of every multi-byte field of a package, written and read
// whatever the host's byte order and alignment. At run time each is one unaligned load or store
// (the CRC-32 reads its input through GetLe64), byte-swapped only on big-endian hosts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vk {

template <typename T>
constexpr T ToLittleEndian(T value) noexcept
{
    static_assert(std::is_unsigned_v<T>);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        T swapped = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i, value >>= 8)
            swapped = static_cast<T>(swapped << 8 | (value & 0xFF));
        return swapped;
    }
    return value;
}

template <typename T>
constexpr void PutLe(std::uint8_t *p, T value) noexcept
{
    if (std::is_constant_evaluated()) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            p[i] = static_cast<std::uint8_t>(value >> (8 * i));
        return;
    }
    value = ToLittleEndian(value);
    std::memcpy(p, &value, sizeof value);
}

template <typename T>
[[nodiscard]] constexpr T GetLe(const std::uint8_t *p) noexcept
{
    if (std::is_constant_evaluated()) {
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>(value | static_cast<T>(p[i]) << (8 * i));
        return value;
    }
    T value;
    std::memcpy(&value, p, sizeof value);
    return ToLittleEndian(value);
}

constexpr void PutLe16(std::uint8_t *p, std::uint16_t value) noexcept
{
    PutLe(p, value);
}
constexpr void PutLe32(std::uint8_t *p, std::uint32_t value) noexcept
{
    PutLe(p, value);
}
constexpr void PutLe64(std::uint8_t *p, std::uint64_t value) noexcept
{
    PutLe(p, value);
}
[[nodiscard]] constexpr std::uint16_t GetLe16(const std::uint8_t *p) noexcept
{
    return GetLe<std::uint16_t>(p);
}
[[nodiscard]] constexpr std::uint32_t GetLe32(const std::uint8_t *p) noexcept
{
    return GetLe<std::uint32_t>(p);
}
[[nodiscard]] constexpr std::uint64_t GetLe64(const std::uint8_t *p) noexcept
{
    return GetLe<std::uint64_t>(p);
}

} // namespace vk
