/*
 * Password key setup and bulk loops over the per-byte cipher steps, each loop working on local key
 * copies that are stored back once at the end.
 */
#include "zip/traditional_cipher.h"

namespace vk {

void InitCipherKeys(CipherKeys &keys, const char *password) noexcept
{
    keys = CipherKeys{};
    if (password == nullptr)
        return;
    for (auto p = reinterpret_cast<const unsigned char *>(password); *p != 0; ++p)
        UpdateCipherKeys(keys, *p);
}

void EncryptBytes(CipherKeys &keys, const std::uint8_t *plain, std::uint8_t *out,
                  std::size_t length) noexcept
{
    // Work on a local copy so the compiler keeps the keys in registers across the loop.
    CipherKeys k = keys;
    for (std::size_t i = 0; i < length; ++i)
        out[i] = EncryptByte(k, plain[i]);
    keys = k;
}

void DecryptBytes(CipherKeys &keys, std::uint8_t *bytes, std::size_t length) noexcept
{
    CipherKeys k = keys;
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = DecryptByte(k, bytes[i]);
    keys = k;
}

void TranscryptBytes(CipherKeys &from, CipherKeys &to, std::uint8_t *bytes, std::uint8_t *out,
                     std::size_t length) noexcept
{
    CipherKeys a = from;
    CipherKeys b = to;
    // Each plain byte drives both key sets: `from` advances on what it decrypts to, and `to` on
    // what it encrypts.
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t plain = DecryptByte(a, bytes[i]);
        // Storing the plain byte leaves `bytes` decrypted after the call, while `out` holds the
        // fresh ciphertext.
        bytes[i] = plain;
        out[i] = EncryptByte(b, plain);
    }
    from = a;
    to = b;
}

} // namespace vk
