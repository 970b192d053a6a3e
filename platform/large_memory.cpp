#include "platform/large_memory.h"

#include <cstdint>

#include <sys/mman.h>

namespace vk::platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t size) noexcept
{
    return (size + kHugePage - 1) & ~(kHugePage - 1);
}

} // namespace

void *AllocateLargeMemory(std::size_t size) noexcept
{
    const std::size_t rounded = Rounded(size);
    // A mapping one huge page longer than needed holds an aligned run of the rounded size; the
    // ends around it are given back.
    void *mapped = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + rounded + kHugePage - (aligned + rounded); tail > 0)
        ::munmap(reinterpret_cast<void *>(aligned + rounded), tail);
    auto *memory = reinterpret_cast<void *>(aligned);
    (void)::madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

void FreeLargeMemory(void *memory, std::size_t size) noexcept
{
    if (memory != nullptr)
        ::munmap(memory, Rounded(size));
}

} // namespace vk::platform
