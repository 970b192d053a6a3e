// The traditional PKWARE encryption of the ZIP format (APPNOTE 6.1): three 32-bit keys driven by
// the plain bytes, and a keystream byte derived from the third key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zip/crc32.h"

namespace vk {

struct CipherKeys
{
    std::uint32_t k0 = 0x12345678;
    std::uint32_t k1 = 0x23456789;
    std::uint32_t k2 = 0x34567890;
};

// Written for a short path from one byte's keys to the next: when decrypting, every plain byte
// waits on the keystream byte of the keys before it, so each step saved there is saved per byte.
// k1 + b is multiplied out (the same value modulo 2^32), so that k1's own part is ready before b.
inline void UpdateCipherKeys(CipherKeys &keys, std::uint8_t plain) noexcept
{
    constexpr std::uint32_t kMultiplier = 134775813u;
    keys.k0 = Crc32Table[(keys.k0 ^ plain) & 0xFF] ^ (keys.k0 >> 8);
    keys.k1 = keys.k1 * kMultiplier + 1 + (keys.k0 & 0xFF) * kMultiplier;
    keys.k2 = Crc32Table[(keys.k2 & 0xFF) ^ (keys.k1 >> 24)] ^ (keys.k2 >> 8);
}

// The byte that the next plain byte is XORed with; the keys are not changed.
[[nodiscard]] inline std::uint8_t KeystreamByte(const CipherKeys &keys) noexcept
{
    // Defined on the low 16 bits of k2; bits 8 to 15 of the product depend on no others, so they
    // need not be masked off.
    const std::uint32_t t = keys.k2 | 2;
    return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
}

[[nodiscard]] inline std::uint8_t EncryptByte(CipherKeys &keys, std::uint8_t plain) noexcept
{
    const std::uint8_t t = KeystreamByte(keys);
    UpdateCipherKeys(keys, plain);
    return plain ^ t;
}

[[nodiscard]] inline std::uint8_t DecryptByte(CipherKeys &keys, std::uint8_t cipher) noexcept
{
    const std::uint8_t plain = cipher ^ KeystreamByte(keys);
    UpdateCipherKeys(keys, plain);
    return plain;
}

// Resets the keys to their start values, then feeds every byte of `password` up to its
// terminating zero. A null or empty password leaves the start values.
void InitCipherKeys(CipherKeys &keys, const char *password) noexcept;

// Encrypts `length` bytes of `plain` into `out` (which may equal `plain`), advancing the keys.
void EncryptBytes(CipherKeys &keys, const std::uint8_t *plain, std::uint8_t *out,
                  std::size_t length) noexcept;

// Decrypts in place, for readers and tests.
void DecryptBytes(CipherKeys &keys, std::uint8_t *bytes, std::size_t length) noexcept;

// Decrypts `bytes` in place under `from` and writes them encrypted afresh under `to` into `out`,
// in one pass: decryption waits on each byte's keys, and the second cipher's work fits in that
// wait, so both together cost little more than decryption alone.
void TranscryptBytes(CipherKeys &from, CipherKeys &to, std::uint8_t *bytes, std::uint8_t *out,
                     std::size_t length) noexcept;

} // namespace vk
