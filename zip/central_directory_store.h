// The central directory as it grows: every finished entry's header, in the order of the adds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vk {

// Keeps each header as its final bytes (46 + name + extra), which is all the close needs, in
// blocks that are never moved: a package of tens of thousands of files costs little more memory
// than its central directory, and growing never holds two copies of it.
class CentralDirectoryStore
{
public:
    void Append(std::span<const std::uint8_t> header);

    [[nodiscard]] std::size_t Count() const noexcept { return m_Count; }

    // The stored bytes in order, as a few large runs.
    [[nodiscard]] const std::vector<std::vector<std::uint8_t>> &Blocks() const noexcept
    {
        return m_Blocks;
    }

    void Release() noexcept;

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    std::vector<std::vector<std::uint8_t>> m_Blocks;
    std::size_t m_Count = 0;
};

} // namespace vk
