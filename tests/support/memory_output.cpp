/*
 * Writes, seeks and finishes against the shared state. Write accepts only as many bytes as
 * failAfter still allows and returns that count, Seek maps an absolute offset to a position after
 * start, and Finish records the call but fails when failFinish is set.
 */
#include "memory_output.h"

#include <algorithm>

namespace vk::test {

std::size_t MemoryOutput::Write(const std::uint8_t *bytes, std::size_t count)
{
    MemoryOutputState &s = *m_State;
    ++s.writeCalls;
    // With failAfter 100 and accepted 90, a 25-byte write gets room 10, so n is 10.
    const std::uint64_t room = s.failAfter > s.accepted ? s.failAfter - s.accepted : 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
    if (n < count && s.failOnce)
        s.failAfter = std::numeric_limits<std::uint64_t>::max();
    if (s.keepBytes) {
        if (s.bytes.size() < s.position + n)
            s.bytes.resize(s.position + n);
        std::copy(bytes, bytes + n, s.bytes.begin() + static_cast<std::ptrdiff_t>(s.position));
    }
    s.position += n;
    s.accepted += n;
    return n;
}

bool MemoryOutput::Seek(std::uint64_t offset)
{
    if (m_State->failSeek || offset < m_State->start)
        return false;
    m_State->position = offset - m_State->start;
    return true;
}

bool MemoryOutput::Finish()
{
    m_State->finished = true;
    return !m_State->failFinish;
}

} // namespace vk::test
