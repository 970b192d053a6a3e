// The lazy position loop, written once: the single-thread compressor runs it from the start of
// an entry and tallies its decisions; the split parse of large inputs starts it at any position
// with any parse state and records its decisions or checks them against another parse.
//
// In lazy mode every position is inserted into the hash chains, so the chains a search follows
// at a position depend on the bytes alone: a finder that starts with the 32 KiB before its start
// position inserted follows the same chains as a finder that ran from the beginning. What it
// cannot know is the parse state there (a match held back for one step, a literal pending). Given
// the same state at the same position, two finders make the same decisions from there on, so a
// parse started with a guessed state can be checked against the true one where they meet.
#pragma once

#include <cstdint>

#include "zip/deflate/deflate.h"
#include "zip/deflate/match_finder.h"

namespace vk {

inline constexpr std::uint32_t kLazyNoMatch = kMinMatch - 1;

// The parse state between two steps. `match_start` counts only while `length` is 3 or more.
struct LazyState
{
    bool literal_pending = false;
    std::uint32_t length = kLazyNoMatch;
    std::uint64_t match_start = 0; // position in the input
};

// After a match has been taken the loop holds nothing back: this is the state at its end, and at
// the start of the input.
inline bool lazy_state_is_clean(const LazyState &state) noexcept
{
    return !state.literal_pending && state.length == kLazyNoMatch;
}

// Where a finder is: its context and the input position of window position 0.
struct LazyFinder
{
    DeflateContext *context = nullptr;
    std::uint64_t base = 0;

    std::uint64_t Position() const noexcept { return base + context->match.string_start; }
};

// Starts `context` (callbacks, owner set) at input position `start`. `read_input` must deliver
// the input from `origin` on, where origin is `start` - 32768, or 0 when `start` is nearer the
// beginning. The positions before `start` are inserted as a finder running from the beginning
// would have inserted them. At least 262 input bytes (or all that is left) must follow `start`.
void lazy_begin(LazyFinder &finder, int level, std::uint64_t origin, std::uint64_t start) noexcept;

inline std::uint64_t lazy_origin(std::uint64_t start) noexcept
{
    return start > kWindowHalf ? start - kWindowHalf : 0;
}

// Runs the loop from the finder's position with `state` until the input ends or the sink stops
// it. The sink provides:
//   bool AtStep(std::uint64_t position, const LazyState &state)  -> true stops before this step
//        (optional: a sink without it runs to the end, and the loop keeps no state for it)
//   bool Literal(std::uint64_t position, std::uint8_t byte)       -> true ends a block after it
//   bool Match(std::uint64_t position, std::uint32_t length, std::uint32_t distance)  -> the same
//   void EndBlock()  called where the block ends: string_start is the position after the item
// AtStep sees every position at which a step begins. On return `state` holds the state at the
// finder's position. Returns true when the input has ended (the last pending literal included;
// a block end it asks for is left to the caller, who finishes the last block anyway).
template <class Sink>
bool lazy_run(LazyFinder &finder, LazyState &state, Sink &sink) noexcept
{
    DeflateContext &z = *finder.context;
    MatchState &m = z.match;
    std::uint32_t candidate = 0;
    std::uint32_t length = state.length;
    bool literal_pending = state.literal_pending;
    m.match_start = static_cast<std::uint32_t>(state.match_start - finder.base);
    // Every position with three bytes ahead is inserted, so the prefix chains are exact.
    m.prefix_chains = true;

    while (m.lookahead != 0) {
        if constexpr (requires { sink.AtStep(finder.base, state); }) {
            state.literal_pending = literal_pending;
            state.length = length;
            state.match_start = finder.base + m.match_start;
            if (sink.AtStep(finder.base + m.string_start, state))
                return false;
        }

        if (m.lookahead >= kMinMatch)
            candidate = hash_insert(m, m.string_start);

        m.prev_length = length;
        const std::uint32_t prev_match = m.match_start;
        length = kLazyNoMatch;

        if (candidate != 0 && m.prev_length < m.lazy_limit
            && m.string_start - candidate <= kMaxDistance) {
            if (m.stop_at > m.lookahead)
                m.stop_at = m.lookahead;
            length = find_match(z, candidate);
            if (length > m.lookahead)
                length = m.lookahead;
            // A 3-byte match this far back costs more bits than its three literals.
            if (length == kMinMatch && m.string_start - m.match_start > kFarDistance)
                length = kLazyNoMatch;
        }

        if (m.prev_length >= kMinMatch && length <= m.prev_length) {
            // The held match stands: take it, inserting the positions inside it.
            const std::uint32_t last_insertable = m.string_start + m.lookahead - kMinMatch;
            const bool end = sink.Match(finder.base + m.string_start - 1, m.prev_length,
                                        m.string_start - 1 - prev_match);
            m.lookahead -= m.prev_length - 1;
            // The positions inside the match that have three bytes of input ahead.
            const std::uint32_t inside = m.string_start + m.prev_length - 2;
            hash_insert_run(m, m.string_start + 1,
                            inside < last_insertable ? inside : last_insertable);
            m.string_start = inside + 1;
            literal_pending = false;
            length = kLazyNoMatch;
            if (end)
                sink.EndBlock();
        } else if (literal_pending) {
            // The byte before was not the start of a match that stood.
            if (sink.Literal(finder.base + m.string_start - 1, m.window[m.string_start - 1]))
                sink.EndBlock();
            ++m.string_start;
            --m.lookahead;
        } else {
            literal_pending = true;
            ++m.string_start;
            --m.lookahead;
        }

        if (m.lookahead < kMinLookahead) {
            const std::uint32_t before = m.string_start;
            refill_window(z);
            if (m.string_start < before)
                finder.base += kWindowHalf;
        }
    }

    if (literal_pending)
        (void)sink.Literal(finder.base + m.string_start - 1, m.window[m.string_start - 1]);
    state.literal_pending = false;
    state.length = kLazyNoMatch;
    return true;
}

} // namespace vk
