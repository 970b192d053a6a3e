/*
 * Builds the encrypted 12-byte header that goes in front of an entry's data, from a generator that
 * lives only for the call and the cipher keys the caller passes in.
 */
#include "zip/encryption_header.h"

namespace vk {
namespace {

// The C runtime's rand(): 15-bit values from a 32-bit linear congruential state.
class HeaderRandom
{
public:
    explicit HeaderRandom(std::uint32_t seed) : m_State(seed) { }

    std::uint8_t NextByte()
    {
        m_State = m_State * 214013u + 2531011u;
        const std::uint32_t value = (m_State >> 16) & 0x7FFF;
        return static_cast<std::uint8_t>(value >> 7);
    }

private:
    std::uint32_t m_State;
};

} // namespace

EncryptionHeader BuildEncryptionHeader(CipherKeys &keys, const char *password, std::uint32_t seed,
                                       std::uint8_t checkByte)
{
    InitCipherKeys(keys, password);
    HeaderRandom random(seed);
    EncryptionHeader header;
    for (auto &byte : header)
        byte = random.NextByte();
    // Index 11 is the last of the twelve, so only the first eleven generated bytes survive.
    header[11] = checkByte;
    EncryptBytes(keys, header.data(), header.data(), header.size());
    return header;
}

} // namespace vk
