// Huffman trees over a binary heap of node numbers; symbols first, internal nodes after them.
#include "zip/deflate/huffman_tree.h"

#include <algorithm>
#include <iterator>

#include "zip/deflate/bit_writer.h"

namespace vk {

namespace {

constexpr int kRootSlot = 1;

// Node a comes before node b: lower frequency, or equal frequency and no greater depth.
bool comes_before(const TreeNode *tree, const std::uint8_t *depth, int a, int b) noexcept
{
    return tree[a].freq_or_code < tree[b].freq_or_code
            || (tree[a].freq_or_code == tree[b].freq_or_code && depth[a] <= depth[b]);
}

void ct_sift_down(TreeState &t, const TreeNode *tree, int k) noexcept
{
    const int v = t.heap[k];
    int child = k << 1;
    while (child <= t.heap_len) {
        if (child < t.heap_len && comes_before(tree, t.depth, t.heap[child + 1], t.heap[child]))
            ++child;
        if (comes_before(tree, t.depth, v, t.heap[child]))
            break;
        t.heap[k] = t.heap[child];
        k = child;
        child <<= 1;
    }
    t.heap[k] = v;
}

// Code lengths from the finished tree (slots heap_max to the end hold parents before children),
// limited to the descriptor's maximum.
void ct_assign_lengths(TreeState &t, const TreeDesc &desc) noexcept
{
    TreeNode *tree = desc.dynamic_tree;
    const int max_length = desc.max_length;
    std::fill(std::begin(t.length_count), std::end(t.length_count), 0);

    tree[t.heap[t.heap_max]].parent_or_length = 0;
    int overflow = 0;
    for (int h = t.heap_max + 1; h < kHeapSize; ++h) {
        const int n = t.heap[h];
        int bits = tree[tree[n].parent_or_length].parent_or_length + 1;
        if (bits > max_length) {
            bits = max_length;
            ++overflow;
        }
        // The parent's number is read before its slot is reused for the length.
        tree[n].parent_or_length = static_cast<std::uint16_t>(bits);
        if (n > desc.max_code)
            continue;
        ++t.length_count[bits];
        const int extra = n >= desc.extra_base ? desc.extra_bits[n - desc.extra_base] : 0;
        const std::uint32_t freq = tree[n].freq_or_code;
        t.dynamic_bits += freq * static_cast<std::uint32_t>(bits + extra);
        if (desc.fixed_tree != nullptr)
            t.fixed_bits +=
                    freq * static_cast<std::uint32_t>(desc.fixed_tree[n].parent_or_length + extra);
    }
    if (overflow == 0)
        return;

    // Each step moves a leaf from the deepest non-full level down one level, making room for two
    // of the leaves that were cut to the maximum.
    do {
        int bits = max_length - 1;
        while (t.length_count[bits] == 0)
            --bits;
        --t.length_count[bits];
        t.length_count[bits + 1] += 2;
        --t.length_count[max_length];
        overflow -= 2;
    } while (overflow > 0);

    // Hand the lengths out again, longest to the least frequent symbols.
    int h = kHeapSize;
    for (int bits = max_length; bits != 0; --bits) {
        int n = t.length_count[bits];
        while (n != 0) {
            const int m = t.heap[--h];
            if (m > desc.max_code)
                continue;
            const int old = tree[m].parent_or_length;
            if (old != bits) {
                t.dynamic_bits += static_cast<std::uint32_t>(bits - old) * tree[m].freq_or_code;
                tree[m].parent_or_length = static_cast<std::uint16_t>(bits);
            }
            --n;
        }
    }
}

} // namespace

void ct_assign_codes(DeflateContext &context, TreeNode *tree, int max_code) noexcept
{
    const TreeState &t = context.trees;
    std::uint32_t next_code[kMaxCodeLength + 1];
    std::uint32_t code = 0;
    next_code[0] = 0;
    for (int bits = 1; bits <= kMaxCodeLength; ++bits) {
        code = (code + t.length_count[bits - 1]) << 1;
        next_code[bits] = code;
    }
    if (code + t.length_count[kMaxCodeLength] - 1 != (1u << kMaxCodeLength) - 1)
        context.failure = "inconsistent bit counts";

    for (int n = 0; n <= max_code; ++n) {
        const int length = tree[n].parent_or_length;
        if (length == 0)
            continue;
        tree[n].freq_or_code =
                static_cast<std::uint16_t>(reverse_bits(next_code[length]++, length));
    }
}

void ct_make_tree(DeflateContext &context, TreeDesc &desc) noexcept
{
    TreeState &t = context.trees;
    TreeNode *tree = desc.dynamic_tree;
    const int elems = desc.elems;
    int max_code = -1;

    t.heap_len = 0;
    t.heap_max = kHeapSize;
    for (int n = 0; n < elems; ++n) {
        if (tree[n].freq_or_code != 0) {
            t.heap[++t.heap_len] = max_code = n;
            t.depth[n] = 0;
        } else {
            tree[n].parent_or_length = 0;
        }
    }

    // A code needs two symbols. The added ones cost nothing in the block (they are never sent);
    // the bit counts are corrected for the 1-bit code each will be given.
    while (t.heap_len < 2) {
        const int added = max_code < 2 ? ++max_code : 0;
        t.heap[++t.heap_len] = added;
        tree[added].freq_or_code = 1;
        t.depth[added] = 0;
        --t.dynamic_bits;
        if (desc.fixed_tree != nullptr)
            t.fixed_bits -= desc.fixed_tree[added].parent_or_length;
    }
    desc.max_code = max_code;

    for (int k = t.heap_len / 2; k >= 1; --k)
        ct_sift_down(t, tree, k);

    int node = elems;
    do {
        const int n = t.heap[kRootSlot];
        t.heap[kRootSlot] = t.heap[t.heap_len--];
        ct_sift_down(t, tree, kRootSlot);
        const int m = t.heap[kRootSlot];

        t.heap[--t.heap_max] = n;
        t.heap[--t.heap_max] = m;

        tree[node].freq_or_code =
                static_cast<std::uint16_t>(tree[n].freq_or_code + tree[m].freq_or_code);
        t.depth[node] = static_cast<std::uint8_t>(std::max(t.depth[n], t.depth[m]) + 1);
        tree[n].parent_or_length = tree[m].parent_or_length = static_cast<std::uint16_t>(node);

        t.heap[kRootSlot] = node++;
        ct_sift_down(t, tree, kRootSlot);
    } while (t.heap_len >= 2);

    t.heap[--t.heap_max] = t.heap[kRootSlot];

    ct_assign_lengths(t, desc);
    ct_assign_codes(context, tree, max_code);
}

} // namespace vk
