// Moving a block's tallies between two contexts.
#include "zip/deflate/block_record.h"

#include <cstring>

#include "zip/deflate/block_coder.h"

namespace vk {

void block_capture(BlockRecord &record, DeflateContext &finder, const std::uint8_t *block,
                   std::uint32_t stored_length, bool last) noexcept
{
    const TreeState &t = finder.trees;
    // Only the filled parts of the tally buffers are copied; the counts bound each copy.
    std::memcpy(record.literal_buf, t.literal_buf, t.literal_count);
    std::memcpy(record.distance_buf, t.distance_buf, t.distance_count * sizeof t.distance_buf[0]);
    std::memcpy(record.flag_buf, t.flag_buf, t.flag_count);
    // Only the frequencies travel. The coder's ct_finish_block rebuilds the trees from them.
    for (int n = 0; n < kLiteralCodes; ++n)
        record.literal_freq[n] = t.literal_tree[n].freq_or_code;
    for (int n = 0; n < kDistanceCodes; ++n)
        record.distance_freq[n] = t.distance_tree[n].freq_or_code;
    record.literal_count = t.literal_count;
    record.distance_count = t.distance_count;
    record.flag_count = t.flag_count;
    // Items after the last full group of eight have their flags only here; ct_finish_block stores
    // them at flag_buf[flag_count].
    record.pending_flags = t.pending_flags;
    // A block with bytes starts inside the window, so it covers at most the whole window.
    record.has_bytes = block != nullptr && stored_length <= kWindowSize;
    if (record.has_bytes)
        std::memcpy(record.bytes, block, stored_length);
    record.stored_length = stored_length;
    record.last = last;
    // Clears the finder's tallies so its next block starts empty, while the record keeps this one.
    ct_reset_block(finder);
}

std::uint32_t block_code(DeflateContext &coder, const BlockRecord &record) noexcept
{
    TreeState &t = coder.trees;
    // Restores every field that ct_tally would have filled, so ct_finish_block on the coder sees
    // the same block as on the finder.
    std::memcpy(t.literal_buf, record.literal_buf, record.literal_count);
    std::memcpy(t.distance_buf, record.distance_buf,
                record.distance_count * sizeof t.distance_buf[0]);
    std::memcpy(t.flag_buf, record.flag_buf, record.flag_count);
    for (int n = 0; n < kLiteralCodes; ++n)
        t.literal_tree[n].freq_or_code = record.literal_freq[n];
    for (int n = 0; n < kDistanceCodes; ++n)
        t.distance_tree[n].freq_or_code = record.distance_freq[n];
    t.literal_count = record.literal_count;
    t.distance_count = record.distance_count;
    t.flag_count = record.flag_count;
    t.pending_flags = record.pending_flags;
    // Without saved bytes the coder gets null, which rules out a stored block just as the finder's
    // window position would.
    return ct_finish_block(coder, record.has_bytes ? record.bytes : nullptr, record.stored_length,
                           record.last);
}

} // namespace vk
