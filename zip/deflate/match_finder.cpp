// Window management, hash chains and the longest-match search.
#include "zip/deflate/match_finder.h"

#include <bit>
#include <cstring>

#include "zip/deflate/deflate.h"

namespace vk {

namespace {

struct LevelConfig
{
    std::uint16_t short_chain_at;
    std::uint16_t lazy_limit;
    std::uint16_t stop_at;
    std::uint16_t chain_limit;
};

// Search effort per level, 0 to 9. The archive writer uses level 8.
constexpr LevelConfig kLevelConfig[10] = {
        {0, 0, 0, 0},         {4, 4, 8, 4},         {4, 5, 16, 8},     {4, 6, 32, 32},
        {4, 4, 16, 16},       {8, 16, 32, 32},      {8, 16, 128, 128}, {8, 32, 128, 256},
        {32, 128, 258, 1024}, {32, 258, 258, 4096},
};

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

void slide_window(MatchState &m) noexcept
{
    std::memcpy(m.window, m.window + kWindowHalf, kWindowHalf);
    m.match_start -= kWindowHalf;
    m.string_start -= kWindowHalf;
    m.block_start -= static_cast<std::int32_t>(kWindowHalf);
    // Links below the new window's start are cut to 0, the empty value.
    for (std::uint16_t &v : m.hash_head)
        v = static_cast<std::uint16_t>(v >= kWindowHalf ? v - kWindowHalf : 0);
    for (std::uint16_t &v : m.chain)
        v = static_cast<std::uint16_t>(v >= kWindowHalf ? v - kWindowHalf : 0);
}

int read_into_window(DeflateContext &context, std::uint32_t position, std::uint32_t capacity)
{
    // After write_output has refused bytes the entry has failed; reading on would only waste time.
    if (context.bits.out_failed)
        return 0;
    const int n = context.read_input(&context, context.match.window + position, capacity);
    if (n < 0)
        return 0;
    return static_cast<std::uint32_t>(n) > capacity ? static_cast<int>(capacity) : n;
}

} // namespace

std::uint32_t find_match(DeflateContext &context, std::uint32_t candidate) noexcept
{
    MatchState &m = context.match;
    std::uint32_t budget = m.chain_limit;
    if (m.prev_length >= m.short_chain_at)
        budget >>= 2;
    const std::uint32_t limit = m.string_start > kMaxDistance ? m.string_start - kMaxDistance : 0;
    std::uint32_t best = m.prev_length;

    if (m.string_start > m.window_size - kMinLookahead)
        context.failure = "insufficient lookahead";
    if (m.string_start + kMaxMatch + 1 > kWindowSize) {
        context.failure = "wild scan";
        return best;
    }

    const std::uint8_t *window = m.window;
    const std::uint16_t *chain = m.chain;
    const std::uint32_t string_start = m.string_start;
    const std::uint8_t *scan = window + string_start;
    const std::uint16_t scan_start = load16(scan);
    std::uint16_t scan_end = load16(scan + best - 1);
    const std::uint32_t stop_at = m.stop_at;
    std::uint32_t next;
    do {
        if (candidate >= string_start) {
            context.failure = "no future";
            break;
        }
        // The next link is fetched before this candidate's test, whose outcome the processor
        // often mispredicts: the load is then already on its way.
        next = chain[candidate & (kWindowHalf - 1)];
        const std::uint8_t *match = window + candidate;
        if (load16(match + best - 1) != scan_end || load16(match) != scan_start)
            continue;
        const std::uint32_t length = match_length(scan, match);
        if (length > best) {
            m.match_start = candidate;
            best = length;
            if (length >= stop_at)
                break;
            scan_end = load16(scan + best - 1);
        }
    } while ((candidate = next) > limit && --budget != 0);
    return best;
}

void refill_window(DeflateContext &context) noexcept
{
    MatchState &m = context.match;
    do {
        std::uint32_t free_space = m.window_size - m.lookahead - m.string_start;
        if (m.string_start >= kWindowHalf + kMaxDistance && m.sliding) {
            slide_window(m);
            free_space += kWindowHalf;
        }
        if (m.input_done)
            return;
        if (free_space < 2)
            context.failure = "more < 2";
        const int n = read_into_window(context, m.string_start + m.lookahead, free_space);
        if (n == 0)
            m.input_done = true;
        else
            m.lookahead += static_cast<std::uint32_t>(n);
    } while (m.lookahead < kMinLookahead && !m.input_done);
}

void match_init(DeflateContext &context, int level, std::uint16_t *flags) noexcept
{
    MatchState &m = context.match;
    if (level < 1 || level > 8)
        context.failure = "bad pack level";
    if (m.window_size == 0) {
        m.sliding = true;
        m.window_size = kWindowSize;
    }
    std::memset(m.hash_head, 0, sizeof m.hash_head);

    // A level outside the table still gets a row, so that a bad level cannot read past it.
    const int row = level < 0 ? 0 : level > 9 ? 9 : level;
    m.short_chain_at = kLevelConfig[row].short_chain_at;
    m.lazy_limit = kLevelConfig[row].lazy_limit;
    m.stop_at = kLevelConfig[row].stop_at;
    m.chain_limit = kLevelConfig[row].chain_limit;

    if (flags != nullptr) {
        if (level <= 2)
            *flags |= kDeflateFlagFast;
        else if (level >= 8)
            *flags |= kDeflateFlagMaximum;
    }

    m.string_start = 0;
    m.block_start = 0;
    const int n = read_into_window(context, 0, kWindowSize);
    if (n == 0) {
        m.lookahead = 0;
        m.input_done = true;
        return;
    }
    m.lookahead = static_cast<std::uint32_t>(n);
    m.input_done = false;
    if (m.lookahead < kMinLookahead)
        refill_window(context);

    m.hash_key = m.window[0];
    m.hash_key = update_hash(m.hash_key, m.window[1]);
}

} // namespace vk
