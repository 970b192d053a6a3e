// The input window with its hash chains of 3-byte strings, and the longest-match search, which
// also follows chains of positions that share longer prefixes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "zip/deflate/deflate_context.h"

namespace vk {

inline std::uint32_t update_hash(std::uint32_t key, std::uint8_t byte) noexcept
{
    return ((key << kHashShift) ^ byte) & kHashMask;
}

// Inserts the string at `position` into its hash chain and returns the previous head of that
// chain (0 for none). hash_key must hold the key of position - 1 (or be primed with the bytes at
// `position` and `position` + 1).
inline std::uint32_t hash_insert(MatchState &m, std::uint32_t position) noexcept
{
    m.hash_key = update_hash(m.hash_key, m.window[position + kMinMatch - 1]);
    const std::uint32_t head = m.hash_head[m.hash_key];
    const std::uint32_t previous = head & 0xFFFFu;
    m.chain[position] = static_cast<std::uint16_t>(previous);
    m.rank[position] = static_cast<std::uint16_t>(head >> 16);
    m.hash_head[m.hash_key] = ((head + 0x10000u) & 0xFFFF0000u) | position;
    return previous;
}

// Inserts the positions from `first` to `last` (none when `last` is below `first`), as
// hash_insert one by one. The key stays in a register: stored into the context after every
// position, it would be read back through memory, since the head stores may alias it.
inline void hash_insert_run(MatchState &m, std::uint32_t first, std::uint32_t last) noexcept
{
    std::uint32_t key = m.hash_key;
    for (std::uint32_t position = first; position <= last; ++position) {
        key = update_hash(key, m.window[position + kMinMatch - 1]);
        const std::uint32_t head = m.hash_head[key];
        m.chain[position] = static_cast<std::uint16_t>(head);
        m.rank[position] = static_cast<std::uint16_t>(head >> 16);
        m.hash_head[key] = ((head + 0x10000u) & 0xFFFF0000u) | position;
    }
    m.hash_key = key;
}

namespace detail {

inline std::uint64_t load64(const std::uint8_t *p) noexcept
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

inline std::uint16_t load16(const std::uint8_t *p) noexcept
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t load32(const std::uint8_t *p) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Length of the common prefix of `scan` and `match`, which are known to agree in their first
// three bytes; at most kMaxMatch. Compares offsets 3 to 258 eight bytes at a time.
inline std::uint32_t match_length(const std::uint8_t *scan, const std::uint8_t *match) noexcept
{
    static_assert((kMaxMatch + 1 - kMinMatch) % 8 == 0, "the last word ends at offset 258");
    for (std::uint32_t offset = kMinMatch; offset < kMaxMatch + 1; offset += 8) {
        const std::uint64_t diff = load64(scan + offset) ^ load64(match + offset);
        if (diff != 0) {
            const std::uint32_t length =
                    offset + static_cast<std::uint32_t>(std::countr_zero(diff)) / 8;
            return length < kMaxMatch ? length : kMaxMatch;
        }
    }
    return kMaxMatch;
}

} // namespace detail

// Longest match for the string at string_start along the chain that starts at `candidate`; only
// a match longer than prev_length counts. Sets match_start to the nearest of the longest. The
// result may reach past the lookahead (stale window bytes); callers cap it. With prefix_chains
// set, string_start must have just been inserted and `candidate` be what hash_insert returned.
[[nodiscard]] std::uint32_t find_match(DeflateContext &context, std::uint32_t candidate) noexcept;

// Slides the window once string_start has passed its upper half, then reads input until at least
// kMinLookahead bytes are ahead or the input has ended.
void refill_window(DeflateContext &context) noexcept;

// The window bytes of the current block, or null once the window has slid past its start.
inline const std::uint8_t *block_bytes(const MatchState &m) noexcept
{
    return m.block_start >= 0 ? m.window + m.block_start : nullptr;
}

} // namespace vk
