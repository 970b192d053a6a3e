// Huffman code construction for one block: lengths limited by a repair pass, canonical codes.
#pragma once

#include "zip/deflate/deflate_context.h"

namespace vk {

// Builds the tree of `desc` from its symbol frequencies, sets desc.max_code, limits the code
// lengths to desc.max_length, assigns the codes, and adds the block's cost with this tree (and
// with the fixed tree, when the descriptor has one) to dynamic_bits and fixed_bits.
//
// Ties are part of the output format's exact bytes: equal frequencies order by subtree depth, and
// a node equal in both comes before the one it is compared with.
void ct_make_tree(DeflateContext &context, TreeDesc &desc) noexcept;

// Canonical codes, bit-reversed, for symbols 0 to `max_code` of `tree` from the code lengths in
// the tree and their counts in length_count.
void ct_assign_codes(DeflateContext &context, TreeNode *tree, int max_code) noexcept;

} // namespace vk
