// The compressor's one state record: match finder, block coder and bit writer (RFC 1951 output).
// One record serves every deflated entry of an archive; nothing is allocated per entry or block.
#pragma once

#include <cstdint>

namespace vk {

inline constexpr std::uint32_t kWindowHalf = 32768;
inline constexpr std::uint32_t kWindowSize = 2 * kWindowHalf;
inline constexpr std::uint32_t kHashBits = 15;
inline constexpr std::uint32_t kHashSize = 1u << kHashBits;
inline constexpr std::uint32_t kHashMask = kHashSize - 1;
inline constexpr std::uint32_t kHashShift = 5;
inline constexpr std::uint32_t kMinMatch = 3;
inline constexpr std::uint32_t kMaxMatch = 258;
// A refill leaves room for one longest match, the three bytes of its hash key and one more byte.
inline constexpr std::uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
inline constexpr std::uint32_t kMaxDistance = kWindowHalf - kMinLookahead;
// In lazy mode a 3-byte match farther back than this costs more bits than its three literals.
inline constexpr std::uint32_t kFarDistance = 4096;

// Searches also follow chains of positions that share their first 4, 8 or 16 bytes; the keys of
// these prefix chains have this many bits.
inline constexpr std::uint32_t kPrefixChains = 3;
inline constexpr std::uint32_t kPrefixLengths[kPrefixChains] = {4, 8, 16};
inline constexpr std::uint32_t kPrefixHashBits = 15;
inline constexpr std::uint32_t kPrefixHashSize = 1u << kPrefixHashBits;

static_assert(kMinMatch == 3, "the rolling hash covers exactly three bytes");
static_assert(kHashShift * kMinMatch >= kHashBits, "a key must forget bytes older than three");
static_assert(kWindowSize <= 65536, "window positions are kept in 16 bits");

inline constexpr int kLiteralCodes = 286; // 256 literals, end of block, 29 length codes
inline constexpr int kDistanceCodes = 30;
inline constexpr int kCodeLengthCodes = 19;
inline constexpr int kFixedLiteralCodes = 288;
inline constexpr int kEndOfBlock = 256;
inline constexpr int kLengthCodes = 29;
inline constexpr int kHeapSize = 2 * kLiteralCodes + 1;
inline constexpr int kMaxCodeLength = 15;
inline constexpr int kMaxCodeLengthCodeLength = 7;
inline constexpr std::uint32_t kTallySize = 32768;
inline constexpr std::uint32_t kOutputBufferSize = 16384;

struct DeflateContext;

// Copies up to `capacity` bytes of the entry to `destination`. Returns the count; 0 or -1 ends
// the input. Short counts are allowed at any time.
using ReadInputFn = int (*)(DeflateContext *context, std::uint8_t *destination,
                            std::uint32_t capacity);

// Ends the current block instead of ct_finish_block (see DeflateContext::end_block).
using EndBlockFn = std::uint32_t (*)(DeflateContext &context, const std::uint8_t *block,
                                     std::uint32_t stored_length, bool last);

// Writes `*size` bytes. On success sets `*size` to 0; when it cannot write it leaves `*size`
// unchanged. Must not modify `bytes`: they may be the compressor's own window.
using WriteOutputFn = void (*)(void *owner, const std::uint8_t *bytes, std::uint32_t *size);

// While a tree is built `freq_or_code` holds the frequency and `parent_or_length` the parent node;
// afterwards they hold the code (bit-reversed, ready to go out least significant bit first) and its
// length.
struct TreeNode
{
    std::uint16_t freq_or_code;
    std::uint16_t parent_or_length;
};

struct TreeDesc
{
    TreeNode *dynamic_tree;
    const TreeNode *fixed_tree; // null for the code-length tree
    const std::uint8_t *extra_bits;
    int extra_base; // first symbol that has extra bits
    int elems;
    int max_length;
    int max_code; // largest symbol with a nonzero frequency, set by ct_make_tree
};

struct TreeState
{
    TreeNode literal_tree[kHeapSize];
    TreeNode distance_tree[2 * kDistanceCodes + 1];
    TreeNode fixed_literal_tree[kFixedLiteralCodes];
    TreeNode fixed_distance_tree[kDistanceCodes];
    TreeNode code_length_tree[2 * kCodeLengthCodes + 1];
    TreeDesc literal_desc;
    TreeDesc distance_desc;
    TreeDesc code_length_desc;

    std::uint16_t length_count[kMaxCodeLength + 1];
    std::int32_t heap[kHeapSize];
    std::int32_t heap_len;
    std::int32_t heap_max;
    std::uint8_t depth[kHeapSize];
    std::uint8_t length_code[256];
    std::uint8_t distance_code[512];
    std::int32_t length_base[kLengthCodes];
    std::int32_t distance_base[kDistanceCodes];

    std::uint8_t literal_buf[kTallySize];
    std::uint16_t distance_buf[kTallySize];
    std::uint8_t flag_buf[kTallySize / 8];
    std::uint32_t literal_count;
    std::uint32_t distance_count;
    std::uint32_t flag_count;
    std::uint8_t pending_flags;
    std::uint8_t flag_bit;

    std::uint32_t dynamic_bits;
    std::uint32_t fixed_bits;
    std::uint32_t out_bytes;
    std::uint32_t out_extra_bits;
    std::uint16_t *data_kind;
};

struct BitWriter
{
    bool flush_mode;
    std::uint64_t bit_buf; // pending bits, oldest in the least significant bits
    std::int32_t bit_count;
    std::uint8_t *out_buf;
    std::uint32_t out_offset;
    std::uint32_t out_size;
    std::uint32_t bits_written;
    // write_output refused bytes once: everything after is dropped and nothing more is offered.
    bool out_failed;
};

struct MatchState
{
    std::uint8_t window[kWindowSize];
    // Window positions fit in 16 bits; half-width links keep the chains in cache during searches.
    // chain is indexed by the position itself rather than by the position modulo 32768: a search
    // then follows a link with one load and no masking. Only the 32506 positions behind the
    // current one are ever searched, so the two layouts hold the same links.
    std::uint16_t chain[kWindowSize];
    // Per 3-byte key: the latest inserted position in the low 16 bits, and in the high 16 bits
    // the number of positions ever inserted under the key, modulo 65536.
    std::uint32_t hash_head[kHashSize];
    // Each position's rank in its 3-byte chain: the count of its key when it was inserted. The
    // ranks of two positions on one chain differ by the number of links between them.
    std::uint16_t rank[kWindowSize];
    // Chains of positions whose first kPrefixLengths[n] bytes share a key, linked like `chain`.
    // Positions join them late, when a search needs them (their bytes are all read by then):
    // every position below prefix_cursor has joined.
    std::uint16_t prefix_link[kPrefixChains][kWindowSize];
    std::uint16_t prefix_head[kPrefixChains][kPrefixHashSize];
    std::uint32_t prefix_cursor;
    // Set by a position loop that inserts every position: the prefix chains then hold every
    // candidate of the 3-byte chains that can win once a match of their length is known.
    bool prefix_chains;
    std::uint32_t window_size;
    std::int32_t block_start;
    bool sliding;
    std::uint32_t hash_key;
    std::uint32_t prev_length;
    std::uint32_t string_start;
    std::uint32_t match_start;
    bool input_done;
    std::uint32_t lookahead;
    std::uint32_t chain_limit;
    std::uint32_t lazy_limit;
    std::uint32_t short_chain_at;
    std::uint32_t stop_at;
};

struct DeflateContext
{
    void *owner = nullptr; // handed back to write_output
    std::int32_t level = 8;
    ReadInputFn read_input = nullptr;
    WriteOutputFn write_output = nullptr;
    // Null: blocks are coded here by ct_finish_block. Set by a caller that codes the blocks
    // elsewhere (on another thread); it must leave the tallies reset for the next block.
    EndBlockFn end_block = nullptr;
    TreeState trees;
    BitWriter bits;
    MatchState match;
    // Message of the last failed internal check, or null. Set checks never stop compression.
    const char *failure = nullptr;
    bool large_memory = false; // on huge-page memory: deflate_free releases it there
};

} // namespace vk
