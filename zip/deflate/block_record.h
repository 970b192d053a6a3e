// One block's tallies, taken from the context that found the matches and coded on another.
//
// The match finder decides every literal and match of a block and the block's end; coding it
// (trees, block type, bits) needs nothing else. A record carries a finished block from the one
// context to the other, so that the next block can be searched while this one is coded. The bytes
// the coder produces from a record are those ct_finish_block would have produced in place.
#pragma once

#include <cstdint>

#include "zip/deflate/deflate_context.h"

namespace vk {

struct BlockRecord
{
    std::uint8_t literal_buf[kTallySize];
    std::uint16_t distance_buf[kTallySize];
    std::uint8_t flag_buf[kTallySize / 8];
    std::uint16_t literal_freq[kLiteralCodes];
    std::uint16_t distance_freq[kDistanceCodes];
    std::uint32_t literal_count;
    std::uint32_t distance_count;
    std::uint32_t flag_count;
    std::uint8_t pending_flags;
    // The block's input, for a stored block; the window moves on before the block is coded.
    std::uint8_t bytes[kWindowSize];
    bool has_bytes;
    std::uint32_t stored_length;
    bool last;
};

// Moves the current block of `finder` into `record` and starts the finder's next block.
// `block` and `stored_length` are as for ct_finish_block.
void block_capture(BlockRecord &record, DeflateContext &finder, const std::uint8_t *block,
                   std::uint32_t stored_length, bool last) noexcept;

// Codes the block in `record` on `coder` (which has had bits_init and ct_init for this stream)
// as ct_finish_block does; returns its result.
std::uint32_t block_code(DeflateContext &coder, const BlockRecord &record) noexcept;

} // namespace vk
