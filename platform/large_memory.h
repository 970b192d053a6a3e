// Memory for a large structure that is searched at random for a long time, such as a
// compressor's window and chains: placed so that the kernel may back it with huge pages.
#pragma once

#include <cstddef>

namespace vk::platform {

// `size` zeroed bytes, aligned to and rounded up to 2 MiB, with the kernel asked to back them
// with transparent huge pages: one translation entry instead of hundreds of 4 KiB pages, and no
// cache-set conflicts that depend on where the kernel happened to put each page. All of the
// rounded size is resident once touched, so this is for structures touched throughout. Null
// when the memory cannot be had; the advice may be ignored (huge pages off) without harm.
[[nodiscard]] void *AllocateLargeMemory(std::size_t size) noexcept;

// Releases what AllocateLargeMemory returned for the same `size`; null is allowed.
void FreeLargeMemory(void *memory, std::size_t size) noexcept;

} // namespace vk::platform
