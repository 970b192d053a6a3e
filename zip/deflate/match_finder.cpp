// Window management, hash chains and the longest-match search.
#include "zip/deflate/match_finder.h"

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

void slide_window(MatchState &m) noexcept
{
    std::memcpy(m.window, m.window + kWindowHalf, kWindowHalf);
    m.match_start -= kWindowHalf;
    m.string_start -= kWindowHalf;
    m.block_start -= static_cast<std::int32_t>(kWindowHalf);
    // Links below the new window's start are cut to 0, the empty value; the links of the upper
    // half move down with their positions.
    for (std::uint16_t &v : m.hash_head)
        v = static_cast<std::uint16_t>(v >= kWindowHalf ? v - kWindowHalf : 0);
    for (std::uint32_t n = 0; n < kWindowHalf; ++n) {
        const std::uint16_t v = m.chain[n + kWindowHalf];
        m.chain[n] = static_cast<std::uint16_t>(v >= kWindowHalf ? v - kWindowHalf : 0);
    }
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

// A candidate must agree with the string in every byte up to offset `best` to beat it. The quick
// test looks at the four bytes that end there (for best 2, at the first three), masked to those
// that count, before the candidate's first two bytes.
struct EndTest
{
    std::uint32_t offset;
    std::uint32_t mask;
    std::uint32_t bytes;
};

inline EndTest end_test(const std::uint8_t *scan, std::uint32_t best) noexcept
{
    if (best >= 3)
        return {best - 3, 0xFFFFFFFFu, detail::load32(scan + best - 3)};
    // The mask keeps the first three bytes of the load, whatever the byte order.
    std::uint32_t mask = 0;
    std::memcpy(&mask, "\xFF\xFF\xFF\x00", 4);
    return {0, mask, detail::load32(scan) & mask};
}

} // namespace

std::uint32_t find_match(DeflateContext &context, std::uint32_t candidate) noexcept
{
    MatchState &m = context.match;
    std::uint32_t budget = m.chain_limit;
    if (m.prev_length >= m.short_chain_at)
        budget >>= 2;
    const std::uint32_t string_start = m.string_start;
    const std::uint32_t limit = string_start > kMaxDistance ? string_start - kMaxDistance : 0;
    std::uint32_t best = m.prev_length;

    if (string_start > m.window_size - kMinLookahead)
        context.failure = "insufficient lookahead";
    if (string_start + kMaxMatch + 1 > kWindowSize) {
        context.failure = "wild scan";
        return best;
    }

    const std::uint8_t *const window = m.window;
    const std::uint16_t *const chain = m.chain;
    const std::uint8_t *const scan = window + string_start;
    const std::uint16_t scan_start = detail::load16(scan);
    const std::uint32_t stop_at = m.stop_at;
    EndTest end = end_test(scan, best);
    std::uint32_t match_start = m.match_start;
    std::uint32_t next;
    do {
        if (candidate >= string_start) {
            context.failure = "no future";
            break;
        }
        // The next link is fetched before this candidate's test, whose outcome the processor
        // often mispredicts: the load is then already on its way.
        next = chain[candidate];
        const std::uint8_t *match = window + candidate;
        if (((detail::load32(match + end.offset) & end.mask) != end.bytes)
            || detail::load16(match) != scan_start)
            continue;
        const std::uint32_t length = detail::match_length(scan, match);
        if (length > best) {
            match_start = candidate;
            best = length;
            if (length >= stop_at)
                break;
            end = end_test(scan, best);
        }
    } while ((candidate = next) > limit && --budget != 0);
    m.match_start = match_start;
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
