// The position loops that decide between literals and matches, and the entry's driver.
#include "zip/deflate/block_coder.h"
#include "zip/deflate/deflate.h"
#include "zip/deflate/lazy_parse.h"
#include "zip/deflate/match_finder.h"

namespace vk {

namespace {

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

// Tallies the lazy loop's decisions for this context's own block coder.
class TallySink
{
public:
    explicit TallySink(DeflateContext &context) noexcept : m_Context(context) { }

    bool Literal(std::uint64_t, std::uint8_t byte) noexcept { return ct_tally(m_Context, 0, byte); }

    bool Match(std::uint64_t, std::uint32_t length, std::uint32_t distance) noexcept
    {
        return ct_tally(m_Context, distance, length - kMinMatch);
    }

    void EndBlock() noexcept { end_block(m_Context); }

private:
    DeflateContext &m_Context;
};

// Each position's match is held back for one step: when the next position has a longer match,
// the held one becomes a literal.
std::uint32_t deflate_lazy(DeflateContext &context) noexcept
{
    LazyFinder finder{&context, 0};
    LazyState state;
    TallySink sink(context);
    (void)lazy_run(finder, state, sink);
    return finish_last_block(context);
}

// Takes every match of 3 or more bytes at once; for the fastest levels.
std::uint32_t deflate_greedy(DeflateContext &context) noexcept
{
    MatchState &m = context.match;
    std::uint32_t candidate = 0;
    std::uint32_t length = 0;
    m.prev_length = kLazyNoMatch;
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
