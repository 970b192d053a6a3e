// The position loops that decide between literals and matches, and the entry's driver.
#include "zip/deflate/block_coder.h"
#include "zip/deflate/deflate.h"
#include "zip/deflate/match_finder.h"

namespace vk {

namespace {

constexpr std::uint32_t kNoMatch = kMinMatch - 1;

std::uint32_t finish_block(DeflateContext &context, bool last) noexcept
{
    const MatchState &m = context.match;
    const std::uint32_t length = m.string_start - static_cast<std::uint32_t>(m.block_start);
    if (context.end_block != nullptr)
        return context.end_block(context, block_bytes(m), length, last);
    return ct_finish_block(context, block_bytes(m), length, last);
}

void end_block(DeflateContext &context) noexcept
{
    (void)finish_block(context, false);
    context.match.block_start = static_cast<std::int32_t>(context.match.string_start);
}

std::uint32_t finish_last_block(DeflateContext &context) noexcept
{
    return finish_block(context, true);
}

// Each position's match is held back for one step: when the next position has a longer match,
// the held one becomes a literal.
std::uint32_t deflate_lazy(DeflateContext &context) noexcept
{
    MatchState &m = context.match;
    std::uint32_t candidate = 0;
    std::uint32_t length = kNoMatch;
    bool literal_pending = false;
    m.prefix_chains = true; // every position with three bytes ahead is inserted

    while (m.lookahead != 0) {
        if (m.lookahead >= kMinMatch)
            candidate = hash_insert(m, m.string_start);

        m.prev_length = length;
        const std::uint32_t prev_match = m.match_start;
        length = kNoMatch;

        if (candidate != 0 && m.prev_length < m.lazy_limit
            && m.string_start - candidate <= kMaxDistance) {
            if (m.stop_at > m.lookahead)
                m.stop_at = m.lookahead;
            length = find_match(context, candidate);
            if (length > m.lookahead)
                length = m.lookahead;
            if (length == kMinMatch && m.string_start - m.match_start > kFarDistance)
                length = kNoMatch;
        }

        if (m.prev_length >= kMinMatch && length <= m.prev_length) {
            const std::uint32_t last_insertable = m.string_start + m.lookahead - kMinMatch;
            const bool end =
                    ct_tally(context, m.string_start - 1 - prev_match, m.prev_length - kMinMatch);
            m.lookahead -= m.prev_length - 1;
            for (std::uint32_t n = m.prev_length - 2; n != 0; --n) {
                ++m.string_start;
                if (m.string_start <= last_insertable)
                    hash_insert(m, m.string_start);
            }
            ++m.string_start;
            literal_pending = false;
            length = kNoMatch;
            if (end)
                end_block(context);
        } else if (literal_pending) {
            if (ct_tally(context, 0, m.window[m.string_start - 1]))
                end_block(context);
            ++m.string_start;
            --m.lookahead;
        } else {
            literal_pending = true;
            ++m.string_start;
            --m.lookahead;
        }

        if (m.lookahead < kMinLookahead)
            refill_window(context);
    }

    if (literal_pending)
        (void)ct_tally(context, 0, m.window[m.string_start - 1]);
    return finish_last_block(context);
}

// Takes every match of 3 or more bytes at once; for the fastest levels.
std::uint32_t deflate_greedy(DeflateContext &context) noexcept
{
    MatchState &m = context.match;
    std::uint32_t candidate = 0;
    std::uint32_t length = 0;
    m.prev_length = kNoMatch;
    m.prefix_chains = false; // positions inside long matches are skipped

    while (m.lookahead != 0) {
        if (m.lookahead >= kMinMatch)
            candidate = hash_insert(m, m.string_start);

        if (candidate != 0 && m.string_start - candidate <= kMaxDistance) {
            if (m.stop_at > m.lookahead)
                m.stop_at = m.lookahead;
            length = find_match(context, candidate);
            if (length > m.lookahead)
                length = m.lookahead;
        }

        bool end;
        if (length >= kMinMatch) {
            end = ct_tally(context, m.string_start - m.match_start, length - kMinMatch);
            m.lookahead -= length;
            if (length <= m.lazy_limit && m.lookahead >= kMinMatch) {
                for (std::uint32_t n = length - 1; n != 0; --n) {
                    ++m.string_start;
                    hash_insert(m, m.string_start);
                }
                ++m.string_start;
            } else {
                m.string_start += length;
                m.hash_key = m.window[m.string_start];
                m.hash_key = update_hash(m.hash_key, m.window[m.string_start + 1]);
            }
            length = 0;
        } else {
            end = ct_tally(context, 0, m.window[m.string_start]);
            --m.lookahead;
            ++m.string_start;
        }
        if (end)
            end_block(context);

        if (m.lookahead < kMinLookahead)
            refill_window(context);
    }
    return finish_last_block(context);
}

} // namespace

std::uint32_t deflate_stream(DeflateContext &context) noexcept
{
    if (context.level >= 1 && context.level <= 3)
        return deflate_greedy(context);
    return deflate_lazy(context);
}

} // namespace vk
