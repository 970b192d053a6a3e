// Starting a lazy finder in the middle of an input.
#include "zip/deflate/lazy_parse.h"

namespace vk {

void lazy_begin(LazyFinder &finder, int level, std::uint64_t origin, std::uint64_t start) noexcept
{
    DeflateContext &z = *finder.context;
    deflate_begin_entry(z);
    z.level = level;
    // A finder never writes a bit; a failed output would also stop its reads.
    bits_init(z, nullptr, 0, true);
    match_init(z, level, nullptr);
    finder.base = origin;

    MatchState &m = z.match;
    const auto skip = static_cast<std::uint32_t>(start - origin);
    if (skip == 0 || m.lookahead == 0)
        return;
    // Every position before `start` is inserted, as the loop inserts them: each string has its
    // three bytes in the window, since at least 262 bytes follow `start`.
    for (std::uint32_t position = 0; position < skip; ++position)
        hash_insert(m, position);
    m.string_start = skip;
    m.lookahead -= skip;
    if (m.lookahead < kMinLookahead)
        refill_window(z);
}

} // namespace vk
