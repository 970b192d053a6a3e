/*
 * Checks the traditional cipher's key setup, byte and bulk encryption, re-encryption under a new
 * password, and the encryption header's layout. Each test starts fresh CipherKeys through
 * InitCipherKeys or default construction and runs a writer and a reader in step. It compares both
 * the bytes and the key states the two sides end in, since the keys advance with the data.
 */
#include "zip/traditional_cipher.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zip/encryption_header.h"

namespace vk {
namespace {

// The key state that a null or empty password leaves.
constexpr CipherKeys kStart{0x12345678, 0x23456789, 0x34567890};

// Local to these tests, so EXPECT_TRUE can compare all three keys at once.
bool operator==(const CipherKeys &a, const CipherKeys &b)
{
    return a.k0 == b.k0 && a.k1 == b.k1 && a.k2 == b.k2;
}

TEST(CipherKeys, NullOrEmptyPasswordLeavesStartValues)
{
    // The cast makes both elements const char *; nullptr alone has its own type and the list would
    // not deduce one element type.
    for (const char *password : {static_cast<const char *>(nullptr), ""}) {
        // Non-start values, so a call that left the keys alone would fail the check.
        CipherKeys keys{1, 2, 3};
        InitCipherKeys(keys, password);
        EXPECT_TRUE(keys == kStart);
    }
}

TEST(CipherKeys, PasswordBytesAreTakenUnsigned)
{
    // A byte above 0x7F must index the table as 0..255, not as a negative char.
    CipherKeys viaInit;
    InitCipherKeys(viaInit, "\xE9t\xE9");
    CipherKeys byHand;
    for (std::uint8_t b : std::initializer_list<std::uint8_t>{0xE9, 0x74, 0xE9})
        UpdateCipherKeys(byHand, b);
    EXPECT_TRUE(viaInit == byHand);
}

TEST(CipherKeys, KeystreamByteDoesNotAdvance)
{
    CipherKeys keys;
    InitCipherKeys(keys, "secret");
    const CipherKeys before = keys;
    // Asking twice must give one byte and change nothing.
    EXPECT_EQ(KeystreamByte(keys), KeystreamByte(keys));
    EXPECT_TRUE(keys == before);
}

TEST(Cipher, EncryptThenDecryptRestoresEveryByteString)
{
    std::vector<std::uint8_t> plain(4096);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    for (const char *password : {"", "p", "quite a long password with spaces \xFF"}) {
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{13}, plain.size()}) {
            CipherKeys enc;
            InitCipherKeys(enc, password);
            std::vector<std::uint8_t> data(plain.data(), plain.data() + n);
            // Source and destination are the same buffer, so this is encryption in place.
            EncryptBytes(enc, data.data(), data.data(), n);
            // Short runs are not required to differ; at n = 0 both vectors are empty.
            if (n > 16) {
                EXPECT_NE(data, std::vector<std::uint8_t>(plain.data(), plain.data() + n));
            }
            CipherKeys dec;
            InitCipherKeys(dec, password);
            DecryptBytes(dec, data.data(), n);
            EXPECT_EQ(data, std::vector<std::uint8_t>(plain.data(), plain.data() + n));
            EXPECT_TRUE(enc == dec) << "both sides end in the same key state";
        }
    }
}

TEST(Cipher, EncryptBytesMatchesEncryptByteAndLeavesSourceAlone)
{
    // Includes 0 and 0xFF, the two ends of the byte range.
    const std::vector<std::uint8_t> plain{'h', 'e', 'l', 'l', 'o', 0, 0xFF};
    std::vector<std::uint8_t> out(plain.size());
    CipherKeys bulk, single;
    InitCipherKeys(bulk, "pw");
    InitCipherKeys(single, "pw");
    EncryptBytes(bulk, plain.data(), out.data(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(out[i], EncryptByte(single, plain[i]));
    // Output went to a separate buffer, so the plain bytes must be untouched.
    EXPECT_EQ(plain, (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', 0, 0xFF}));
}

TEST(Cipher, TranscryptEqualsDecryptThenEncryptUnderOtherKeys)
{
    std::vector<std::uint8_t> plain(3000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7 + (i >> 5));
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{12}, plain.size()}) {
        CipherKeys old;
        InitCipherKeys(old, "old password");
        std::vector<std::uint8_t> sealed(n);
        EncryptBytes(old, plain.data(), sealed.data(), n);

        CipherKeys from, to, reference;
        InitCipherKeys(from, "old password");
        InitCipherKeys(to, "new password");
        InitCipherKeys(reference, "new password");
        std::vector<std::uint8_t> expected(n);
        EncryptBytes(reference, plain.data(), expected.data(), n);

        std::vector<std::uint8_t> bytes = sealed, out(n);
        // One call decrypts under from in place and writes the bytes re-encrypted under to into
        // out.
        TranscryptBytes(from, to, bytes.data(), out.data(), n);
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(plain.data(), plain.data() + n))
                << "decrypted in place";
        EXPECT_EQ(out, expected) << "encrypted afresh";
        EXPECT_TRUE(from == old) << "the first keys end where the writer's did";
        EXPECT_TRUE(to == reference) << "the second keys end where a plain encryption's do";
    }
}

TEST(EncryptionHeader, DecryptsToCheckByteLast)
{
    for (int check : {0x00, 0x74, 0xFF}) {
        CipherKeys keys;
        const EncryptionHeader header =
                BuildEncryptionHeader(keys, "archive pw", 777, std::uint8_t(check));
        CipherKeys reader;
        InitCipherKeys(reader, "archive pw");
        EncryptionHeader plain = header;
        DecryptBytes(reader, plain.data(), plain.size());
        EXPECT_EQ(plain[11], check);
        // Data after the header can therefore continue under either side's keys.
        EXPECT_TRUE(reader == keys) << "the writer's keys continue where the reader's are";
    }
}

TEST(EncryptionHeader, RandomBytesFollowTheGenerator)
{
    // rand() seeded with 1 yields 41, 18467, 6334, ...; bits 7 to 14 of each are kept.
    CipherKeys keys;
    // The reader is left default-constructed, which these tests treat as the start state a null
    // password gives.
    EncryptionHeader header = BuildEncryptionHeader(keys, nullptr, 1, 0xAB);
    CipherKeys reader;
    DecryptBytes(reader, header.data(), header.size());
    EXPECT_EQ(header[0], 41 >> 7);
    // 18467 >> 7 is 144 and 6334 >> 7 is 49; 41 >> 7 is 0.
    EXPECT_EQ(header[1], (18467 >> 7) & 0xFF);
    EXPECT_EQ(header[2], (6334 >> 7) & 0xFF);
    EXPECT_EQ(header[11], 0xAB);
}

TEST(EncryptionHeader, SameSeedSameRandomBytesOtherSeedOtherBytes)
{
    CipherKeys a, b, c;
    EncryptionHeader ha = BuildEncryptionHeader(a, "pw", 0xC0FFEE, 0x10);
    EncryptionHeader hb = BuildEncryptionHeader(b, "pw", 0xC0FFEE, 0x20);
    EncryptionHeader hc = BuildEncryptionHeader(c, "pw", 0xC0FFEF, 0x10);
    // Same keys, same plain bytes: the cipher bytes agree up to the check byte.
    EXPECT_TRUE(std::equal(ha.begin(), ha.begin() + 11, hb.begin()));
    // The keys are equal at the last byte, so different check bytes must encrypt differently.
    EXPECT_NE(ha[11], hb[11]);
    // A seed one apart changes the random bytes.
    EXPECT_FALSE(std::equal(ha.begin(), ha.begin() + 11, hc.begin()));
}

} // namespace
} // namespace vk
