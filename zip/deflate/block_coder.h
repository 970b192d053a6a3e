// The block coder: tallies a block's literals and matches, then writes it as the cheapest of a
// stored, a fixed-code and a dynamic-code block (RFC 1951 section 3.2).
#pragma once

#include <cstdint>

#include "zip/deflate/code_tables.h"
#include "zip/deflate/deflate_context.h"

namespace vk {

// Clears the block's frequencies, costs and tally buffers; the end-of-block symbol counts once.
void ct_reset_block(DeflateContext &context) noexcept;

// Ends the current block. `block` is the block's input (null when the window has slid past its
// start, which rules out a stored block); `stored_length` the number of input bytes it covers.
// Returns the compressed size so far in bytes. After the last block the output is aligned and
// handed to write_output.
std::uint32_t ct_finish_block(DeflateContext &context, const std::uint8_t *block,
                              std::uint32_t stored_length, bool last) noexcept;

// Distance code of `distance` - 1: direct below 256, else through the second half by the
// distance divided by 128.
inline int distance_code_of(const TreeState &t, std::uint32_t distance_minus_one) noexcept
{
    return distance_minus_one < 256 ? t.distance_code[distance_minus_one]
                                    : t.distance_code[256 + (distance_minus_one >> 7)];
}

// The block-ending rule once 4096, 8192, ... items are tallied: end early when the block is mostly
// literals and already codes to less than half of the input it covers.
bool ct_block_pays_off(const DeflateContext &context) noexcept;

// Records a literal (`distance` 0, `value` the byte) or a match (`distance` 1 to 32506, `value` the
// length - 3). Returns true when the block must end now.
inline bool ct_tally(DeflateContext &context, std::uint32_t distance, std::uint32_t value) noexcept
{
    TreeState &t = context.trees;
    t.literal_buf[t.literal_count++] = static_cast<std::uint8_t>(value);
    if (distance == 0) {
        ++t.literal_tree[value].freq_or_code;
    } else {
        --distance;
        const int code = distance_code_of(t, distance & 0x7FFF);
        if ((distance & 0xFFFF) >= kMaxDistance || value > 255 || code >= kDistanceCodes)
            context.failure = "ct_tally: bad match";
        ++t.literal_tree[kEndOfBlock + 1 + t.length_code[value & 0xFF]].freq_or_code;
        ++t.distance_tree[code].freq_or_code;
        t.distance_buf[t.distance_count++] = static_cast<std::uint16_t>(distance);
        t.pending_flags |= t.flag_bit;
    }
    t.flag_bit <<= 1;
    if ((t.literal_count & 7) == 0) {
        t.flag_buf[t.flag_count++] = t.pending_flags;
        t.pending_flags = 0;
        t.flag_bit = 1;
    }
    if (context.level > 2 && (t.literal_count & 0xFFF) == 0 && ct_block_pays_off(context))
        return true;
    return t.literal_count == kTallySize - 1;
}

} // namespace vk
