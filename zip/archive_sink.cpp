/*
 * Collects archive bytes in a fixed buffer before handing them to an ArchiveOutput, encrypting
 * them on the way into the buffer when keys are given. Position counts the logical end; on a short
 * write it drops back to what the output accepted, and the sink stays failed until cleared.
 */
#include "zip/archive_sink.h"

#include <algorithm>
#include <cstring>

#include "zip/archive_writer.h"

namespace vk {

ArchiveSink::ArchiveSink(ArchiveOutput &output)
    : m_Output(output), m_Start(output.StartOffset()), m_Buffer(kBufferSize)
{
}

std::size_t ArchiveSink::Put(const std::uint8_t *bytes, std::size_t count, CipherKeys *keys)
{
    if (m_Failed)
        return 0;
    std::size_t done = 0;
    while (done < count) {
        // The buffer is flushed only when full and more bytes remain, so a full buffer can wait
        // for the next Put or an explicit Flush.
        if (m_Pending == m_Buffer.size() && !Flush())
            return 0;
        const std::size_t n = std::min(count - done, m_Buffer.size() - m_Pending);
        std::uint8_t *to = m_Buffer.data() + m_Pending;
        if (keys)
            EncryptBytes(*keys, bytes + done, to, n);
        else
            std::memcpy(to, bytes + done, n);
        m_Pending += n;
        m_Position += n;
        done += n;
    }
    return count;
}

bool ArchiveSink::Flush()
{
    if (m_Failed)
        return false;
    if (m_Pending == 0)
        return true;
    const std::size_t pending = m_Pending;
    const std::size_t accepted = std::min(m_Output.Write(m_Buffer.data(), pending), pending);
    m_Pending = 0;
    // For example, 65536 pending with 40000 accepted lowers the position by 25536.
    m_Position -= pending - accepted;
    m_Failed = accepted < pending;
    return !m_Failed;
}

std::uint32_t ArchiveSink::Rewrite(std::uint64_t position, const std::uint8_t *bytes,
                                   std::size_t count)
{
    if (!Flush())
        return ArchiveWriteFailed;
    if (!m_Output.Seek(m_Start + position))
        return ArchiveSeekFailed;
    const std::size_t written = m_Output.Write(bytes, count);
    // The seek back runs whatever the write returned; if it fails, m_Lost stops ClearFailure from
    // ever resuming.
    const bool back = m_Output.Seek(m_Start + m_Position);
    if (!back) {
        m_Lost = true;
        m_Failed = true;
        return ArchiveSeekFailed;
    }
    return written == count ? ArchiveOk : ArchiveWriteFailed;
}

} // namespace vk
