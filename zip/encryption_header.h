// The 12 bytes written in front of every encrypted entry's data: eleven random bytes and a check
// byte, encrypted with the keys freshly derived from the password.
#pragma once

#include <array>
#include <cstdint>

#include "zip/traditional_cipher.h"

namespace vk {

using EncryptionHeader = std::array<std::uint8_t, 12>;

// Initialises `keys` from `password`, draws twelve bytes from a linear congruential generator
// seeded with `seed` (state * 214013 + 2531011, 15-bit output, bits 7 to 14 kept), puts
// `checkByte` in place of the last one and encrypts all twelve. On return `keys` holds the state
// that encrypts the entry's data. The generator lives only in this call: two calls with the same
// seed give the same eleven random bytes.
[[nodiscard]] EncryptionHeader BuildEncryptionHeader(CipherKeys &keys, const char *password,
                                                     std::uint32_t seed, std::uint8_t checkByte);

} // namespace vk
