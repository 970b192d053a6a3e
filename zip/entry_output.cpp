/*
 * Passes an entry's bytes through the traditional cipher on their way to the next output. It
 * counts the data bytes and latches the first refusal, so nothing more is passed on after it.
 */
#include "zip/entry_output.h"

#include <algorithm>

namespace vk {

bool EncryptingOutput::Begin(const char *password, std::uint32_t seed, std::uint8_t checkByte)
{
    m_Encrypting = password && *password;
    m_Failed = false;
    m_DataSize = 0;
    // The keys start afresh for every entry and run on from the header into the data.
    const EncryptionHeader header =
            BuildEncryptionHeader(m_Keys, m_Encrypting ? password : nullptr, seed, checkByte);
    // Without a password the header is built but never written: the keys it leaves go unused, and
    // DataSize stays 0.
    if (m_Encrypting && !m_Next.Put(header.data(), header.size()))
        m_Failed = true;
    return !m_Failed;
}

bool EncryptingOutput::Put(const std::uint8_t *bytes, std::size_t count)
{
    if (m_Failed)
        return false;
    std::size_t done = 0;
    while (done < count) {
        // Works in scratch-sized pieces so the caller's buffer is never encrypted in place. For
        // example, 40000 bytes go as 16384, 16384 and 7232.
        const std::size_t n = std::min(count - done, m_Scratch.size());
        const std::uint8_t *plain = bytes + done;
        if (m_Encrypting) {
            EncryptBytes(m_Keys, plain, m_Scratch.data(), n);
            plain = m_Scratch.data();
        }
        if (!m_Next.Put(plain, n)) {
            m_Failed = true;
            return false;
        }
        done += n;
        m_DataSize += n;
    }
    return true;
}

bool EncryptingOutput::PutEncrypted(const std::uint8_t *bytes, std::size_t count,
                                    const CipherKeys &after)
{
    if (m_Failed)
        return false;
    if (count != 0 && !m_Next.Put(bytes, count)) {
        m_Failed = true;
        return false;
    }
    if (m_Encrypting)
        m_Keys = after;
    m_DataSize += count;
    return true;
}

} // namespace vk
