// The archive's bytes on their way to the output: gathered in a buffer so that small header
// fields do not each cost a system call, optionally encrypted on the way in (into the buffer, so
// the caller's bytes stay untouched), with the exact output position kept at all times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zip/archive_output.h"
#include "zip/traditional_cipher.h"

namespace vk {

class ArchiveSink
{
public:
    static constexpr std::size_t kBufferSize = 65536;

    explicit ArchiveSink(ArchiveOutput &output);

    // Takes `count` bytes; with `keys`, an encrypted copy of them. Returns `count`, or 0 when the
    // output has failed (now or earlier in this run of writes): a failure drops the bytes not yet
    // accepted and is kept until ClearFailure, so no later byte lands at an unexpected place.
    [[nodiscard]] std::size_t Put(const std::uint8_t *bytes, std::size_t count,
                                  CipherKeys *keys = nullptr);

    // Hands every buffered byte to the output. False on a failure, now or earlier.
    [[nodiscard]] bool Flush();

    // Writes `bytes` over earlier output at `position` (relative to the archive start) and
    // returns to the end. 0 on success, else ArchiveSeekFailed or ArchiveWriteFailed. A failed
    // return to the end leaves the sink failed for good.
    [[nodiscard]] std::uint32_t Rewrite(std::uint64_t position, const std::uint8_t *bytes,
                                        std::size_t count);

    // Bytes of the archive so far, buffered ones included. After a failure it counts exactly
    // the bytes the output accepted.
    [[nodiscard]] std::uint64_t Position() const noexcept { return m_Position; }

    [[nodiscard]] bool Failed() const noexcept { return m_Failed; }

    // Lets writing resume at the current position after a failure, unless the position itself
    // has been lost.
    void ClearFailure() noexcept { m_Failed = m_Lost; }

private:
    ArchiveOutput &m_Output;
    std::uint64_t m_Start;
    std::vector<std::uint8_t> m_Buffer;
    std::size_t m_Pending = 0;
    std::uint64_t m_Position = 0;
    bool m_Failed = false;
    bool m_Lost = false;
};

} // namespace vk
