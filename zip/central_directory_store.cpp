/*
 * Collects finished headers into reserved blocks; a header that would exceed a block's capacity
 * opens a new block, so inserts never reallocate or split a header.
 */
#include "zip/central_directory_store.h"

#include <algorithm>

namespace vk {

void CentralDirectoryStore::Append(std::span<const std::uint8_t> header)
{
    if (m_Blocks.empty() || m_Blocks.back().size() + header.size() > m_Blocks.back().capacity()) {
        m_Blocks.emplace_back();
        m_Blocks.back().reserve(std::max(kBlockSize, header.size()));
    }
    m_Blocks.back().insert(m_Blocks.back().end(), header.begin(), header.end());
    ++m_Count;
}

void CentralDirectoryStore::Release() noexcept
{
    m_Blocks = {};
    m_Count = 0;
}

} // namespace vk
