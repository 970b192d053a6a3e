// Seeds for the random bytes of encryption headers.
#pragma once

#include <cstdint>

namespace vk::platform {

// A value fixed for the life of the process XOR the milliseconds of a monotonic clock: two
// entries started within the same millisecond get the same seed, as the format allows.
[[nodiscard]] std::uint32_t EncryptionSeed() noexcept;

} // namespace vk::platform
