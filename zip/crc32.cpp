// Slicing by eight: eight tables let one loop pass fold eight input bytes into the CRC with
// independent look-ups; the tail goes through the byte table alone. Long inputs run four lanes
// side by side, each eight bytes per pass, so the look-up latency of one lane hides behind the
// others; the lanes' registers are then joined by multiplying with x^(8n) modulo the polynomial.
#include "zip/crc32.h"

#include <bit>
#include <cstring>

namespace vk {
namespace {

using SliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr SliceTables MakeSliceTables()
{
    SliceTables t{};
    t[0] = Crc32Table;
    for (std::size_t k = 1; k < t.size(); ++k)
        for (std::size_t n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ Crc32Table[t[k - 1][n] & 0xFF];
    return t;
}

constexpr SliceTables kSlices = MakeSliceTables();
static_assert(kSlices[0][1] == 0x77073096u, "the standard CRC-32 table");

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr std::size_t kLane = 512;

// Product of a register and a constant modulo the polynomial, both in the reflected bit order in
// which bit 31 is x^0. Branch-free: the register's bits are random and would mispredict.
constexpr std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) noexcept
{
    std::uint32_t product = 0;
    for (int bit = 31; bit >= 0; --bit) {
        product ^= b & (0u - ((a >> bit) & 1));
        b = (b >> 1) ^ (kPolynomial & (0u - (b & 1)));
    }
    return product;
}

// x^(8 * bytes) modulo the polynomial: what a register is multiplied by when `bytes` zero bytes
// pass through it.
constexpr std::uint32_t ShiftByBytes(std::size_t bytes) noexcept
{
    std::uint32_t x = 1u << 31;
    for (std::size_t bit = 0; bit < 8 * bytes; ++bit)
        x = (x & 1) ? (x >> 1) ^ kPolynomial : x >> 1;
    return x;
}

constexpr std::uint32_t kShiftOneLane = ShiftByBytes(kLane);
constexpr std::uint32_t kShiftTwoLanes = ShiftByBytes(2 * kLane);
constexpr std::uint32_t kShiftThreeLanes = ShiftByBytes(3 * kLane);

inline std::uint32_t LoadLe32(const unsigned char *p) noexcept
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap32(word);
    return word;
}

// One pass of slicing by eight: the register after eight more bytes.
inline std::uint32_t Fold8(std::uint32_t c, const unsigned char *p) noexcept
{
    const std::uint32_t lo = c ^ LoadLe32(p);
    const std::uint32_t hi = LoadLe32(p + 4);
    return kSlices[7][lo & 0xFF] ^ kSlices[6][(lo >> 8) & 0xFF] ^ kSlices[5][(lo >> 16) & 0xFF]
            ^ kSlices[4][lo >> 24] ^ kSlices[3][hi & 0xFF] ^ kSlices[2][(hi >> 8) & 0xFF]
            ^ kSlices[1][(hi >> 16) & 0xFF] ^ kSlices[0][hi >> 24];
}

} // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void *bytes, std::size_t length) noexcept
{
    if (bytes == nullptr)
        return 0;
    auto p = static_cast<const unsigned char *>(bytes);
    std::uint32_t c = ~crc;
    for (; length >= 4 * kLane; length -= 4 * kLane, p += 4 * kLane) {
        std::uint32_t c1 = 0, c2 = 0, c3 = 0;
        for (std::size_t i = 0; i < kLane; i += 8) {
            c = Fold8(c, p + i);
            c1 = Fold8(c1, p + kLane + i);
            c2 = Fold8(c2, p + 2 * kLane + i);
            c3 = Fold8(c3, p + 3 * kLane + i);
        }
        // A register that starts at zero adds only its own bytes' contribution; each earlier
        // lane's register is carried across the bytes of the lanes after it.
        c = MultiplyModP(c, kShiftThreeLanes) ^ MultiplyModP(c1, kShiftTwoLanes)
                ^ MultiplyModP(c2, kShiftOneLane) ^ c3;
    }
    for (; length >= 8; length -= 8, p += 8)
        c = Fold8(c, p);
    for (; length > 0; --length, ++p)
        c = Crc32Table[(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

} // namespace vk
