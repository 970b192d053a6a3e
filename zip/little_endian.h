// Little-endian fields, the byte order of every multi-byte field of a package: written and read
// byte by byte, so that neither the host's byte order nor alignment matters. Compilers turn each
// of these into one load or store on little-endian hosts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk {

template <typename T>
constexpr void PutLe(std::uint8_t *p, T value) noexcept
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <typename T>
[[nodiscard]] constexpr T GetLe(const std::uint8_t *p) noexcept
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | static_cast<T>(p[i]) << (8 * i));
    return value;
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
