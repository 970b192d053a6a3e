// Table-driven CRC, eight bytes per step. A byte-at-a-time loop is bound by the latency of one
// look-up after another; here the input is cut into 8-byte words dealt round-robin to six braids,
// each braid with a register of its own, so six independent chains of look-ups run at once. A
// braid's step carries its word across the five words of the other braids that follow it, using
// tables that include that distance; the last round joins the braids in order with the plain
// slicing-by-eight tables.
#include "zip/crc32.h"

#include "zip/little_endian.h"

namespace vk {
namespace {

constexpr std::size_t kBraids = 6;
constexpr std::size_t kWord = 8;

using WordTables = std::array<std::array<std::uint32_t, 256>, kWord>;

// The register after `zeros` zero bytes.
constexpr std::uint32_t PassZeros(std::uint32_t c, std::size_t zeros)
{
    for (std::size_t i = 0; i < zeros; ++i)
        c = Crc32Table[c & 0xFF] ^ (c >> 8);
    return c;
}

// Table k, entry b: what byte b at position k of a word adds to the register once the rest of the
// word and `distance` more bytes have passed.
constexpr WordTables MakeWordTables(std::size_t distance)
{
    WordTables t{};
    for (std::size_t k = 0; k < kWord; ++k)
        for (std::size_t b = 0; b < 256; ++b)
            t[k][b] = PassZeros(Crc32Table[b], kWord - 1 - k + distance);
    return t;
}

constexpr WordTables kSlice = MakeWordTables(0);
constexpr WordTables kBraid = MakeWordTables(kWord * (kBraids - 1));
static_assert(kSlice[7][1] == 0x77073096u, "the last byte of a word looks up the plain table");

// One word through a set of tables; `word` already holds the register in its low four bytes.
inline std::uint32_t Step(const WordTables &t, std::uint64_t word) noexcept
{
    return t[0][word & 0xFF] ^ t[1][(word >> 8) & 0xFF] ^ t[2][(word >> 16) & 0xFF]
            ^ t[3][(word >> 24) & 0xFF] ^ t[4][(word >> 32) & 0xFF] ^ t[5][(word >> 40) & 0xFF]
            ^ t[6][(word >> 48) & 0xFF] ^ t[7][word >> 56];
}

} // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void *bytes, std::size_t length) noexcept
{
    if (bytes == nullptr)
        return 0;
    auto p = static_cast<const unsigned char *>(bytes);
    std::uint32_t c = ~crc;

    constexpr std::size_t kRound = kWord * kBraids;
    if (length >= 2 * kRound) {
        const std::size_t rounds = length / kRound;
        std::array<std::uint32_t, kBraids> braid{};
        braid[0] = c;
        for (std::size_t r = 0; r + 1 < rounds; ++r, p += kRound) {
#pragma GCC unroll 6
            for (std::size_t k = 0; k < kBraids; ++k)
                braid[k] = Step(kBraid, GetLe64(p + kWord * k) ^ braid[k]);
        }
        // Each braid's register now stands at the start of its word in the last round.
        c = 0;
        for (std::size_t k = 0; k < kBraids; ++k)
            c = Step(kSlice, GetLe64(p + kWord * k) ^ braid[k] ^ c);
        p += kRound;
        length -= rounds * kRound;
    }
    for (; length >= kWord; length -= kWord, p += kWord)
        c = Step(kSlice, GetLe64(p) ^ c);
    for (; length > 0; --length, ++p)
        c = Crc32Table[(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

} // namespace vk
