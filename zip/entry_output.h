// Where an entry's data goes once it is encoded, and the cipher stage in front of it.
//
// An entry's bytes are made in two stages: a producer (the store loop, the compressor, or in
// future a compressed stream taken over from an earlier package) hands plain data to an
// EncryptingOutput, which encrypts it behind the entry's 12-byte header and passes it on to an
// EntryOutput: the archive itself when entries are added one by one, or the entry's queue when
// they are encoded on worker threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "zip/encryption_header.h"
#include "zip/traditional_cipher.h"

namespace vk {

class EntryOutput
{
public:
    virtual ~EntryOutput() = default;

    // Takes `count` (> 0) bytes, already encrypted. False when they cannot be taken: the output
    // failed or the build is being stopped. After a false return no further bytes are offered.
    [[nodiscard]] virtual bool Put(const std::uint8_t *bytes, std::size_t count) = 0;
};

// Encrypts with the traditional cipher on the way to `next`; without a password it passes the
// bytes on unchanged. The caller's bytes are never modified (they may be the compressor's window).
class EncryptingOutput final : public EntryOutput
{
public:
    explicit EncryptingOutput(EntryOutput &next) : m_Next(next) { }

    // Starts an entry: with a password, puts the encryption header built from `seed` and
    // `checkByte` (the high byte of the entry's DOS time) and keeps the keys for the data.
    // False when `next` refused the header.
    [[nodiscard]] bool Begin(const char *password, std::uint32_t seed, std::uint8_t checkByte);

    bool Put(const std::uint8_t *bytes, std::size_t count) override;

    // The keys the next data byte is to be encrypted under; nullopt without a password.
    [[nodiscard]] std::optional<CipherKeys> Keys() const
    {
        return m_Encrypting ? std::optional<CipherKeys>(m_Keys) : std::nullopt;
    }
    // Passes on `count` bytes that the caller encrypted itself, from Keys() on, ending in
    // `after`; without a password they are plain and `after` is ignored.
    bool PutEncrypted(const std::uint8_t *bytes, std::size_t count, const CipherKeys &after);

    [[nodiscard]] bool Failed() const noexcept { return m_Failed; }

    // Data bytes taken since Begin, the encryption header not counted.
    [[nodiscard]] std::uint64_t DataSize() const noexcept { return m_DataSize; }

private:
    EntryOutput &m_Next;
    CipherKeys m_Keys;
    bool m_Encrypting = false;
    bool m_Failed = false;
    std::uint64_t m_DataSize = 0;
    std::array<std::uint8_t, 16384> m_Scratch{};
};

} // namespace vk
