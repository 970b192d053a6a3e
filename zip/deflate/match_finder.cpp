// Window management, hash chains and the longest-match search.
#include "zip/deflate/match_finder.h"

#include <bit>
#include <cstring>
#include <utility>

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

// Eight 16-bit lanes; GCC and Clang compile operations on them to vector instructions.
using Lanes = std::uint16_t __attribute__((vector_size(16)));
using SignedLanes = std::int16_t __attribute__((vector_size(16)));

// Moves the positions in the 16-bit lanes at `from` down by half a window and stores them at
// `to`, which may be `from`; those below it become 0, the empty link. Lanes set in `keep` hold
// other values and are copied as they are. Copying and rebasing in one pass reads and writes
// each line of the links once per slide instead of twice.
inline void rebase_lanes(void *to, const void *from, std::size_t bytes, Lanes keep) noexcept
{
    auto *out = static_cast<std::uint8_t *>(to);
    const auto *in = static_cast<const std::uint8_t *>(from);
    for (std::size_t i = 0; i < bytes; i += sizeof(Lanes)) {
        Lanes v;
        std::memcpy(&v, in + i, sizeof v);
        // v >= 32768 exactly when its top bit is set; shifting that bit across the lane gives
        // the mask that keeps v - 32768, the bits below it.
        const Lanes upper = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(v) >> 15);
        v = (v & keep) | (v & upper & ~keep & static_cast<std::uint16_t>(kWindowHalf - 1));
        std::memcpy(out + i, &v, sizeof v);
    }
}

constexpr Lanes kNoLanes = {};
// The lanes of hash_head that hold counts.
constexpr Lanes kCountLanes = std::endian::native == std::endian::little
        ? Lanes{0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF}
        : Lanes{0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0};

void slide_window(MatchState &m) noexcept
{
    std::memcpy(m.window, m.window + kWindowHalf, kWindowHalf);
    m.match_start -= kWindowHalf;
    m.string_start -= kWindowHalf;
    m.block_start -= static_cast<std::int32_t>(kWindowHalf);
    // Links below the new window's start are cut to 0, the empty value; the links of the upper
    // half move down with their positions. Counts and ranks are not rebased: only differences
    // along one chain are ever used.
    static_assert(sizeof m.hash_head % sizeof(Lanes) == 0
                  && kWindowHalf * sizeof m.chain[0] % sizeof(Lanes) == 0
                  && sizeof m.prefix_head[0] % sizeof(Lanes) == 0);
    rebase_lanes(m.hash_head, m.hash_head, sizeof m.hash_head, kCountLanes);
    rebase_lanes(m.chain, m.chain + kWindowHalf, kWindowHalf * sizeof m.chain[0], kNoLanes);
    std::memcpy(m.rank, m.rank + kWindowHalf, kWindowHalf * sizeof m.rank[0]);
    for (std::uint32_t c = 0; c < kPrefixChains; ++c) {
        rebase_lanes(m.prefix_head[c], m.prefix_head[c], sizeof m.prefix_head[c], kNoLanes);
        std::uint16_t *const link = m.prefix_link[c];
        rebase_lanes(link, link + kWindowHalf, kWindowHalf * sizeof link[0], kNoLanes);
    }
    m.prefix_cursor = m.prefix_cursor >= kWindowHalf ? m.prefix_cursor - kWindowHalf : 0;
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

struct Found
{
    std::uint32_t best;
    std::uint32_t match_start;
};

// Key of the first `Length` bytes at `p`: the top bits of their product with 2^64 divided by the
// golden ratio, which every byte reaches. Sixteen bytes are folded into eight first, the second
// eight through a multiplier and a rotation of their own so that equal halves do not cancel.
template <std::uint32_t Length>
std::uint32_t prefix_key(const std::uint8_t *p) noexcept
{
    std::uint64_t v;
    if constexpr (Length == 4) {
        v = detail::load32(p);
    } else if constexpr (Length == 8) {
        v = detail::load64(p);
    } else {
        static_assert(Length == 16);
        v = detail::load64(p) ^ std::rotl(detail::load64(p + 8) * 0xC2B2AE3D27D4EB4Fu, 31);
    }
    return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15u) >> (64 - kPrefixHashBits));
}

template <std::uint32_t Length>
bool prefix_equal(const std::uint8_t *a, const std::uint8_t *b) noexcept
{
    if constexpr (Length == 4) {
        return detail::load32(a) == detail::load32(b);
    } else if constexpr (Length == 8) {
        return detail::load64(a) == detail::load64(b);
    } else {
        static_assert(Length == 16);
        return ((detail::load64(a) ^ detail::load64(b))
                | (detail::load64(a + 8) ^ detail::load64(b + 8)))
                == 0;
    }
}

template <std::uint32_t Chain>
void join_prefix_chain(MatchState &m, std::uint32_t position) noexcept
{
    const std::uint32_t key = prefix_key<kPrefixLengths[Chain]>(m.window + position);
    m.prefix_link[Chain][position] = m.prefix_head[Chain][key];
    m.prefix_head[Chain][key] = static_cast<std::uint16_t>(position);
}

// Lets the positions from prefix_cursor to `last` join the prefix chains. Positions at or below
// `limit` are never searched again and are left out.
void join_prefix_chains(MatchState &m, std::uint32_t limit, std::uint32_t last) noexcept
{
    for (std::uint32_t p = m.prefix_cursor > limit ? m.prefix_cursor : limit; p <= last; ++p) {
        [&]<std::size_t... Chain>(std::index_sequence<Chain...>)
        {
            (join_prefix_chain<Chain>(m, p), ...);
        }
        (std::make_index_sequence<kPrefixChains>{});
    }
    m.prefix_cursor = last + 1;
}

// A search that has left the 3-byte chain. Its budget still counts links of that chain: a
// candidate on it is within the budget when its rank is at most `remaining` below anchor_rank.
struct Search
{
    const std::uint8_t *window;
    const std::uint8_t *scan;
    std::uint32_t string_start;
    std::uint32_t limit;
    std::uint32_t stop_at;
    std::uint32_t anchor_rank;
    std::uint32_t remaining;
};

template <std::uint32_t Chain>
Found walk_prefix_chain(const MatchState &m, const Search &s, std::uint32_t anchor,
                        Found found) noexcept;

// Goes on along the longest prefix chain whose length is at most one more than the best.
template <std::uint32_t Chain>
Found enter_prefix_chain(const MatchState &m, const Search &s, std::uint32_t anchor,
                         Found found) noexcept
{
    if constexpr (Chain + 1 < kPrefixChains) {
        if (found.best + 1 >= kPrefixLengths[Chain + 1])
            return enter_prefix_chain<Chain + 1>(m, s, anchor, found);
    }
    return walk_prefix_chain<Chain>(m, s, anchor, found);
}

// With a best of at least length - 1, only candidates equal to the string in their first
// `length` bytes can win; they all lie on the string's prefix chain, in the order of the 3-byte
// chain, and the walk visits only them, so its results are those of the 3-byte walk.
//
// The chain is entered at `anchor`, the last candidate tested, when the anchor is on it, else at
// the string itself. No candidate between the two can be on it: one equal in `length` bytes
// would have raised the best to `length` or more, and the search would have come here from it.
//
// Most candidates fail the end test; they are dropped on it before their prefix is compared or
// their rank read. Ranks fall along the chain, so the first candidate past the budget ends the
// walk whenever it is met: every candidate that passes the end test is checked, and every
// fourth that does not, so that a walk goes at most three candidates further than it must. Those
// could not have won, so only the number of steps changes, never a result.
template <std::uint32_t Chain>
Found walk_prefix_chain(const MatchState &m, const Search &s, std::uint32_t anchor,
                        Found found) noexcept
{
    constexpr std::uint32_t kLength = kPrefixLengths[Chain];
    const std::uint16_t *const link = m.prefix_link[Chain];
    const std::uint16_t *const rank = m.rank;
    const std::uint8_t *const window = s.window;
    const std::uint8_t *const scan = s.scan;
    std::uint32_t candidate =
            link[prefix_equal<kLength>(window + anchor, scan) ? anchor : s.string_start];
    EndTest end = end_test(scan, found.best);
    std::uint32_t unranked = 0;
    while (candidate > s.limit) {
        const std::uint32_t next = link[candidate];
        const std::uint8_t *match = window + candidate;
        const bool passes = detail::load32(match + end.offset) == end.bytes;
        // Other candidates on the chain only share the key. One equal in the prefix shares the
        // string's first three bytes and so its 3-byte chain, where its rank counts the links
        // walked.
        if ((passes || (++unranked & 3) == 0) && prefix_equal<kLength>(match, scan)) {
            if (static_cast<std::uint16_t>(s.anchor_rank - rank[candidate]) > s.remaining)
                break;
            if (passes) {
                const std::uint32_t length = detail::match_length(scan, match);
                if (length > found.best) {
                    found = {length, candidate};
                    if (length >= s.stop_at)
                        break;
                    if constexpr (Chain + 1 < kPrefixChains) {
                        if (length + 1 >= kPrefixLengths[Chain + 1])
                            return enter_prefix_chain<Chain + 1>(m, s, candidate, found);
                    }
                    end = end_test(scan, found.best);
                }
            }
        }
        candidate = next;
    }
    return found;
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
    Found found{m.prev_length, m.match_start};

    if (string_start > m.window_size - kMinLookahead)
        context.failure = "insufficient lookahead";
    if (string_start + kMaxMatch + 1 > kWindowSize) {
        context.failure = "wild scan";
        return found.best;
    }

    const std::uint8_t *const window = m.window;
    const std::uint16_t *const chain = m.chain;
    const std::uint8_t *const scan = window + string_start;
    const std::uint16_t scan_start = detail::load16(scan);
    const std::uint32_t stop_at = m.stop_at;
    // The prefix chains need every byte of their longest prefix to be input. A budget of 0 never
    // runs out (it wraps), which ranks cannot express; no level searches with one.
    const bool prefix = m.prefix_chains && m.lookahead >= kPrefixLengths[kPrefixChains - 1]
            && budget != 0 && chain[string_start] == candidate;
    if (prefix)
        join_prefix_chains(m, limit, string_start);
    EndTest end = end_test(scan, found.best);
    for (;;) {
        if (candidate >= string_start) {
            context.failure = "no future";
            break;
        }
        // The next link is fetched before this candidate's test, whose outcome the processor
        // often mispredicts: the load is then already on its way.
        const std::uint32_t next = chain[candidate];
        const std::uint8_t *match = window + candidate;
        if (((detail::load32(match + end.offset) & end.mask) == end.bytes)
            && detail::load16(match) == scan_start) {
            const std::uint32_t length = detail::match_length(scan, match);
            if (length > found.best) {
                found = {length, candidate};
                if (length >= stop_at)
                    break;
                end = end_test(scan, found.best);
            }
        }
        if (prefix && found.best >= kPrefixLengths[0] - 1) {
            const Search search{window,    scan, string_start, limit, stop_at, m.rank[candidate],
                                budget - 1};
            found = enter_prefix_chain<0>(m, search, candidate, found);
            break;
        }
        if ((candidate = next) <= limit || --budget == 0)
            break;
    }
    m.match_start = found.match_start;
    return found.best;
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
    std::memset(m.prefix_head, 0, sizeof m.prefix_head);
    m.prefix_cursor = 0;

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
