// Allocation of the compressor's state record and the start of an entry.
#include <new>

#include "platform/large_memory.h"
#include "zip/deflate/code_tables.h"
#include "zip/deflate/deflate.h"

namespace vk {

DeflateContext *deflate_alloc(DeflateMemory memory)
{
    // Value-initialised: the window starts zeroed, so that the stale bytes a search may look at
    // beyond the input are defined.
    void *large = memory == DeflateMemory::Large
            ? platform::AllocateLargeMemory(sizeof(DeflateContext))
            : nullptr;
    // When huge-page memory was not asked for or could not be had, large is null and the context
    // comes from ordinary new; otherwise it is constructed in place inside that memory.
    auto *context = large ? new (large) DeflateContext() : new DeflateContext();
    context->large_memory = large != nullptr;
    TreeState &t = context->trees;
    // Length symbols start at kEndOfBlock + 1 (257), so ct_assign_lengths reads symbol 265's extra
    // bits at kLengthExtraBits[8]; max_code stays 0 until ct_make_tree sets it for each block.
    t.literal_desc = TreeDesc{t.literal_tree,
                              t.fixed_literal_tree,
                              kLengthExtraBits,
                              kEndOfBlock + 1,
                              kLiteralCodes,
                              kMaxCodeLength,
                              0};
    // Every distance code can carry extra bits, so the extra base is 0.
    t.distance_desc = TreeDesc{t.distance_tree,
                               t.fixed_distance_tree,
                               kDistanceExtraBits,
                               0,
                               kDistanceCodes,
                               kMaxCodeLength,
                               0};
    // With no fixed tree, ct_make_tree and ct_assign_lengths leave fixed_bits untouched while this
    // tree is built.
    t.code_length_desc =
            TreeDesc{t.code_length_tree,       nullptr, kCodeLengthExtraBits, 0, kCodeLengthCodes,
                     kMaxCodeLengthCodeLength, 0};
    context->match.window_size = 0;
    return context;
}

void deflate_free(DeflateContext *context) noexcept
{
    // Null and ordinary contexts both go to delete, which ignores null; a huge-page context needs
    // its destructor run by hand before the memory is released.
    if (context == nullptr || !context->large_memory) {
        delete context;
        return;
    }
    context->~DeflateContext();
    platform::FreeLargeMemory(context, sizeof(DeflateContext));
}

void deflate_begin_entry(DeflateContext &context) noexcept
{
    context.failure = nullptr;
    // Zeroing this length is how the fixed code tables are marked for ct_init to rebuild.
    context.trees.fixed_distance_tree[0].parent_or_length = 0;
    context.match.window_size = 0;
}

} // namespace vk
