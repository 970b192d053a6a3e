// Per-entry set-up of the block coder: length and distance maps and the fixed codes.
#include <algorithm>
#include <iterator>

#include "zip/deflate/bit_writer.h"
#include "zip/deflate/block_coder.h"
#include "zip/deflate/deflate.h"
#include "zip/deflate/huffman_tree.h"

namespace vk {

namespace {

// The fixed distance code has no zero length, so a zero length marks the tables for rebuilding.
bool tables_built(const TreeState &t) noexcept
{
    return t.fixed_distance_tree[0].parent_or_length != 0;
}

void build_length_map(DeflateContext &context) noexcept
{
    TreeState &t = context.trees;
    int length = 0;
    for (int code = 0; code < kLengthCodes - 1; ++code) {
        t.length_base[code] = length;
        for (int n = 0; n < (1 << kLengthExtraBits[code]); ++n)
            t.length_code[length++] = static_cast<std::uint8_t>(code);
    }
    if (length != 256)
        context.failure = "ct_init: length != 256";
    // Length 258 fits code 27 with all its extra bits set, but has its own code, 285, without
    // extra bits; the later entry wins.
    t.length_base[kLengthCodes - 1] = 255;
    t.length_code[255] = kLengthCodes - 1;
}

void build_distance_map(DeflateContext &context) noexcept
{
    TreeState &t = context.trees;
    int distance = 0;
    int code = 0;
    for (; code < 16; ++code) {
        t.distance_base[code] = distance;
        for (int n = 0; n < (1 << kDistanceExtraBits[code]); ++n)
            t.distance_code[distance++] = static_cast<std::uint8_t>(code);
    }
    if (distance != 256)
        context.failure = "ct_init: dist != 256";
    distance >>= 7;
    for (; code < kDistanceCodes; ++code) {
        t.distance_base[code] = distance << 7;
        for (int n = 0; n < (1 << (kDistanceExtraBits[code] - 7)); ++n)
            t.distance_code[256 + distance++] = static_cast<std::uint8_t>(code);
    }
    if (distance != 256)
        context.failure = "ct_init: 256+dist != 512";
}

void build_fixed_codes(DeflateContext &context) noexcept
{
    TreeState &t = context.trees;
    std::fill(std::begin(t.length_count), std::end(t.length_count), 0);
    for (int n = 0; n < kFixedLiteralCodes; ++n) {
        const int length = FixedLiteralLength(n);
        t.fixed_literal_tree[n].parent_or_length = static_cast<std::uint16_t>(length);
        ++t.length_count[length];
    }
    ct_assign_codes(context, t.fixed_literal_tree, kFixedLiteralCodes - 1);
    for (int n = 0; n < kDistanceCodes; ++n) {
        t.fixed_distance_tree[n].parent_or_length = kFixedDistanceLength;
        t.fixed_distance_tree[n].freq_or_code =
                static_cast<std::uint16_t>(reverse_bits(static_cast<std::uint32_t>(n), 5));
    }
}

} // namespace

void ct_init(DeflateContext &context, std::uint16_t *data_kind) noexcept
{
    TreeState &t = context.trees;
    t.data_kind = data_kind;
    t.out_bytes = 0;
    t.out_extra_bits = 0;
    if (tables_built(t))
        return;
    build_length_map(context);
    build_distance_map(context);
    build_fixed_codes(context);
    ct_reset_block(context);
}

} // namespace vk
