// Placeholder bodies until the compressor lands; they produce an empty stream.
#include "zip/deflate/deflate.h"

namespace vk {

DeflateContext *deflate_alloc()
{
    return new DeflateContext();
}

void deflate_free(DeflateContext *context) noexcept
{
    delete context;
}

void deflate_begin_entry(DeflateContext &context) noexcept
{
    context.failure = nullptr;
    context.trees.fixed_distance_tree[0].parent_or_length = 0;
    context.match.window_size = 0;
}

void bits_init(DeflateContext &context, std::uint8_t *buffer, std::uint32_t capacity,
               bool flush_mode) noexcept
{
    // Starting from a value-initialised writer clears bit_buf, the counts and out_failed left over
    // from the previous entry.
    context.bits = BitWriter{};
    context.bits.out_buf = buffer;
    context.bits.out_size = capacity;
    context.bits.flush_mode = flush_mode;
}

void ct_init(DeflateContext &context, std::uint16_t *data_kind) noexcept
{
    context.trees.data_kind = data_kind;
}

void match_init(DeflateContext &context, int level, std::uint16_t *flags) noexcept
{
    // An out-of-range level only records the message; the flags below are still marked and
    // compression still runs.
    if (level < 1 || level > 8)
        context.failure = "bad pack level";
    // Level 8 and above set the maximum flag, 2 and below set the fast flag, and 3 to 7 set
    // neither.
    if (level >= 8)
        *flags |= kDeflateFlagMaximum;
    else if (level <= 2)
        *flags |= kDeflateFlagFast;
}

std::uint32_t deflate_stream(DeflateContext &context) noexcept
{
    // Reads no input and writes the same two bytes at the start of the caller's buffer on every
    // call, returning 2 whether or not write_output accepted them.
    std::uint8_t *out = context.bits.out_buf;
    out[0] = 0x03;
    out[1] = 0x00;
    std::uint32_t size = 2;
    context.write_output(context.owner, out, &size);
    return 2;
}

} // namespace vk
