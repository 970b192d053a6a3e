// Block ending, block type choice, dynamic header and block encoding.
#include "zip/deflate/block_coder.h"

#include "zip/deflate/bit_writer.h"
#include "zip/deflate/huffman_tree.h"

namespace vk {

namespace {

// Length of a tree entry's code as an int, the guard after the last symbol included.
int length_of(const TreeNode *tree, int n) noexcept
{
    // After ct_make_tree this field holds the symbol's code length; for the guard entry past
    // max_code it holds whatever ct_count_runs put there.
    return tree[n].parent_or_length;
}

void put_code(DeflateContext &context, const TreeNode *tree, int symbol) noexcept
{
    // After code assignment freq_or_code holds the code, not a frequency, so the code and its
    // length go out in one call.
    put_bits_wide(context, tree[symbol].freq_or_code, tree[symbol].parent_or_length);
}

// Only when the archive writer asks for it (0xFFFF): mostly printable bytes make the entry text.
void classify_data(DeflateContext &context) noexcept
{
    TreeState &t = context.trees;
    // A null pointer or any value other than 0xFFFF leaves the entry's kind as the caller set it.
    if (t.data_kind == nullptr || *t.data_kind != 0xFFFF)
        return;
    std::uint32_t binary = 0;
    std::uint32_t text = 0;
    // Bytes 0 to 6 and 128 to 255 count as binary and 7 to 127 as text. The entry is text (1)
    // unless binary exceeds a quarter of text: with 1000 text bytes, 250 binary gives 1 and 251
    // gives 0.
    for (int n = 0; n < 7; ++n)
        binary += t.literal_tree[n].freq_or_code;
    for (int n = 7; n < 128; ++n)
        text += t.literal_tree[n].freq_or_code;
    for (int n = 128; n < 256; ++n)
        binary += t.literal_tree[n].freq_or_code;
    *t.data_kind = binary > (text >> 2) ? 0 : 1;
}

// The run-length coding of one tree's code lengths (RFC 1951 section 3.2.7). One walk serves both
// counting (the frequencies of the code-length symbols) and sending.
template <typename Emit>
void walk_runs(const TreeNode *tree, int max_code, Emit emit) noexcept
{
    // Starting from -1 means the first non-zero length is always sent explicitly before any
    // repeat.
    int previous = -1;
    int next = length_of(tree, 0);
    int count = 0;
    int max_count = next == 0 ? 138 : 7;
    int min_count = next == 0 ? 3 : 4;
    for (int n = 0; n <= max_code; ++n) {
        const int current = next;
        next = length_of(tree, n + 1);
        // A run grows while the length stays the same and count is below max_count. Reaching
        // max_count ends it even when the next length matches.
        if (++count < max_count && current == next)
            continue;
        emit(current, count, previous, min_count);
        count = 0;
        previous = current;
        // After a zero, the next run may use up to 138 zeros. After a run cut short on an equal
        // length, the next run is all repeats (3 to 6). Otherwise a new length needs one explicit
        // code plus 3 to 6 repeats. Example: eight 5s then 0 gives emit(5,7,-1,4), sending 5 and
        // then 16 with 6. It then gives emit(5,1,5,3), sending 5 once.
        if (next == 0) {
            max_count = 138;
            min_count = 3;
        } else if (current == next) {
            max_count = 6;
            min_count = 3;
        } else {
            max_count = 7;
            min_count = 4;
        }
    }
}

void ct_count_runs(DeflateContext &context, TreeNode *tree, int max_code) noexcept
{
    TreeNode *lengths = context.trees.code_length_tree;
    // No code length equals 0xFFFF, so reading this guard at n = max_code always closes the last
    // run.
    tree[max_code + 1].parent_or_length = 0xFFFF; // ends the last run
    walk_runs(tree, max_code, [lengths](int length, int count, int previous, int min_count) {
        // Short runs count each length as its own symbol. Longer runs of a new length count one
        // explicit symbol plus one repeat.
        if (count < min_count) {
            lengths[length].freq_or_code =
                    static_cast<std::uint16_t>(lengths[length].freq_or_code + count);
        } else if (length != 0) {
            if (length != previous)
                ++lengths[length].freq_or_code;
            ++lengths[kRepeatPrevious].freq_or_code;
        } else if (count <= 10) {
            ++lengths[kRepeatZeros3To10].freq_or_code;
        } else {
            ++lengths[kRepeatZeros11To138].freq_or_code;
        }
    });
}

void ct_send_runs(DeflateContext &context, const TreeNode *tree, int max_code) noexcept
{
    const TreeNode *lengths = context.trees.code_length_tree;
    walk_runs(tree, max_code, [&](int length, int count, int previous, int min_count) {
        if (count < min_count) {
            for (; count != 0; --count)
                put_code(context, lengths, length);
        } else if (length != 0) {
            if (length != previous) {
                put_code(context, lengths, length);
                --count;
            }
            // The run limits leave 3 to 6 here: a new length enters with min 4 and max 7, a
            // repeated one with min 3 and max 6.
            if (count < 3 || count > 6)
                context.failure = " 3_6?";
            put_code(context, lengths, kRepeatPrevious);
            put_bits(context, static_cast<std::uint32_t>(count - 3), 2);
        } else if (count <= 10) {
            put_code(context, lengths, kRepeatZeros3To10);
            put_bits(context, static_cast<std::uint32_t>(count - 3), 3);
        } else {
            put_code(context, lengths, kRepeatZeros11To138);
            // Example: a run of 138 zeros sends symbol 18 with 127 in 7 bits.
            put_bits(context, static_cast<std::uint32_t>(count - 11), 7);
        }
    });
}

// Builds the code-length tree over both trees' runs; returns the index in the sending order of
// the last code-length code length that must be sent (at least 3, so that 4 are sent).
int ct_make_length_tree(DeflateContext &context) noexcept
{
    TreeState &t = context.trees;
    ct_count_runs(context, t.literal_tree, t.literal_desc.max_code);
    ct_count_runs(context, t.distance_tree, t.distance_desc.max_code);
    ct_make_tree(context, t.code_length_desc);

    // The sending order puts rarely used lengths last, so trailing zero entries are dropped. At
    // least four are kept, because the header's count field starts at 4.
    int last = kCodeLengthCodes - 1;
    for (; last >= 3; --last) {
        if (t.code_length_tree[kCodeLengthOrder[last]].parent_or_length != 0)
            break;
    }
    // Adds 3 bits per sent code-length length plus the 5, 5 and 4 header bits. Example: last 18
    // adds 57 + 14 = 71 bits.
    t.dynamic_bits += 3 * static_cast<std::uint32_t>(last + 1) + 5 + 5 + 4;
    return last;
}

void ct_send_headers(DeflateContext &context, int literal_codes, int distance_codes,
                     int length_codes) noexcept
{
    const TreeState &t = context.trees;
    // These checks only record a failure; the header is still written.
    if (literal_codes < 257 || distance_codes < 1 || length_codes < 4)
        context.failure = "not enough codes";
    if (literal_codes > kLiteralCodes || distance_codes > kDistanceCodes
        || length_codes > kCodeLengthCodes)
        context.failure = "too many codes";
    put_bits(context, static_cast<std::uint32_t>(literal_codes - 257), 5);
    put_bits(context, static_cast<std::uint32_t>(distance_codes - 1), 5);
    put_bits(context, static_cast<std::uint32_t>(length_codes - 4), 4);
    for (int rank = 0; rank < length_codes; ++rank)
        put_bits_wide(context, t.code_length_tree[kCodeLengthOrder[rank]].parent_or_length, 3);
    // Each tree's runs are walked on their own, matching how ct_make_length_tree counted them, so
    // no run crosses from literal to distance lengths.
    ct_send_runs(context, t.literal_tree, literal_codes - 1);
    ct_send_runs(context, t.distance_tree, distance_codes - 1);
}

void ct_encode_block(DeflateContext &context, const TreeNode *literal_tree,
                     const TreeNode *distance_tree) noexcept
{
    const TreeState &t = context.trees;
    std::uint32_t distance_index = 0;
    std::uint32_t flags = 0;
    for (std::uint32_t n = 0; n < t.literal_count; ++n) {
        // Each flag byte covers eight items, lowest bit first; a set bit marks a match.
        if ((n & 7) == 0)
            flags = t.flag_buf[n >> 3];
        const std::uint32_t value = t.literal_buf[n];
        if ((flags & 1) == 0) {
            put_code(context, literal_tree, static_cast<int>(value));
        } else {
            const int code = t.length_code[value];
            // Length symbols start right after end-of-block (256). Example: length 14 has value
            // 11, code 9, symbol 266, base 10 and extra bit 1.
            const TreeNode &length_symbol = literal_tree[kEndOfBlock + 1 + code];
            const int length_extra = kLengthExtraBits[code];
            // The extra bits sit above the code, so one call sends both. That is at most 15 + 5
            // bits, and for distances 15 + 13, both within 32.
            put_bits_wide(context,
                          length_symbol.freq_or_code
                                  | ((value - static_cast<std::uint32_t>(t.length_base[code]))
                                     << length_symbol.parent_or_length),
                          length_symbol.parent_or_length + length_extra);

            // distance_buf holds distance - 1; entries are consumed in the same order ct_tally
            // appended them.
            const std::uint32_t distance = t.distance_buf[distance_index++] & 0x7FFFu;
            const int dcode = distance_code_of(t, distance);
            if (dcode >= kDistanceCodes)
                context.failure = "bad d_code";
            const TreeNode &distance_symbol = distance_tree[dcode];
            const int distance_extra = kDistanceExtraBits[dcode];
            put_bits_wide(context,
                          distance_symbol.freq_or_code
                                  | ((distance - static_cast<std::uint32_t>(t.distance_base[dcode]))
                                     << distance_symbol.parent_or_length),
                          distance_symbol.parent_or_length + distance_extra);
        }
        flags >>= 1;
    }
    put_code(context, literal_tree, kEndOfBlock);
}

} // namespace

void ct_reset_block(DeflateContext &context) noexcept
{
    TreeState &t = context.trees;
    for (int n = 0; n < kLiteralCodes; ++n)
        t.literal_tree[n].freq_or_code = 0;
    for (int n = 0; n < kDistanceCodes; ++n)
        t.distance_tree[n].freq_or_code = 0;
    for (int n = 0; n < kCodeLengthCodes; ++n)
        t.code_length_tree[n].freq_or_code = 0;
    // Every block ends with exactly one end-of-block symbol. Counting it once guarantees it a code
    // in the dynamic tree.
    t.literal_tree[kEndOfBlock].freq_or_code = 1;
    t.dynamic_bits = 0;
    t.fixed_bits = 0;
    t.literal_count = 0;
    t.distance_count = 0;
    t.flag_count = 0;
    t.pending_flags = 0;
    t.flag_bit = 1;
}

bool ct_block_pays_off(const DeflateContext &context) noexcept
{
    const TreeState &t = context.trees;
    // Estimates 8 bits per item, plus 5 bits and the extra bits for each match's distance.
    // Example: 4096 items with 1000 matches on a 4-extra-bit code give 41768 bits, or 5221 bytes.
    // The block then ends when under half the items are matches and the span is at least 10444.
    std::uint32_t estimate = t.literal_count * 8;
    for (int code = 0; code < kDistanceCodes; ++code)
        estimate += t.distance_tree[code].freq_or_code * (5u + kDistanceExtraBits[code]);
    const std::uint32_t span =
            context.match.string_start - static_cast<std::uint32_t>(context.match.block_start);
    return t.distance_count < t.literal_count / 2 && estimate / 8 < span / 2;
}

std::uint32_t ct_finish_block(DeflateContext &context, const std::uint8_t *block,
                              std::uint32_t stored_length, bool last) noexcept
{
    TreeState &t = context.trees;
    // Stores the partial flag byte without advancing flag_count, so ct_encode_block still finds
    // the last items' flags at flag_buf[n >> 3].
    t.flag_buf[t.flag_count] = t.pending_flags;
    // Runs before ct_make_tree, while freq_or_code still holds frequencies.
    classify_data(context);

    ct_make_tree(context, t.literal_desc);
    ct_make_tree(context, t.distance_desc);
    const int last_length_index = ct_make_length_tree(context);

    // Sizes in bytes with the 3-bit block header; the fixed code wins a tie.
    const std::uint32_t dynamic_size = (t.dynamic_bits + 3 + 7) >> 3;
    const std::uint32_t fixed_size = (t.fixed_bits + 3 + 7) >> 3;
    const std::uint32_t best = fixed_size <= dynamic_size ? fixed_size : dynamic_size;
    const std::uint32_t last_bit = last ? 1 : 0;

    // A stored block costs its bytes plus LEN and NLEN. It is possible only when the input is
    // still at hand.
    if (stored_length + 4 <= best && block != nullptr) {
        put_bits(context, last_bit, 3);
        // The pending extra bits and the 3-bit header round up to the byte boundary that
        // put_stored aligns to.
        t.out_bytes += ((t.out_extra_bits + 3 + 7) >> 3) + stored_length + 4;
        t.out_extra_bits = 0;
        put_stored(context, block, stored_length, true);
    } else {
        std::uint32_t cost;
        if (fixed_size == best) {
            // Block type 01 sent least significant bit first: the last flag is bit 0 and the type
            // is bits 1 and 2, hence 2 + last. Dynamic type 10 below uses 4 + last.
            put_bits(context, 2 + last_bit, 3);
            ct_encode_block(context, t.fixed_literal_tree, t.fixed_distance_tree);
            cost = t.fixed_bits;
        } else {
            put_bits(context, 4 + last_bit, 3);
            ct_send_headers(context, t.literal_desc.max_code + 1, t.distance_desc.max_code + 1,
                            last_length_index + 1);
            ct_encode_block(context, t.literal_tree, t.distance_tree);
            cost = t.dynamic_bits;
        }
        // Whole bytes go to out_bytes; the leftover bits carry into the next block's count.
        const std::uint32_t total = t.out_extra_bits + cost + 3;
        t.out_bytes += total >> 3;
        t.out_extra_bits = total & 7;
    }
    // Cross-checks this accounting against the bits the writer actually counted.
    if (t.out_bytes * 8 + t.out_extra_bits != context.bits.bits_written)
        context.failure = "bad compressed size";

    ct_reset_block(context);
    if (last) {
        align_bits(context);
        // After alignment, adding 7 makes the returned size round a partial byte up; when no bits
        // are left, 7 >> 3 adds nothing.
        t.out_extra_bits += 7;
    }
    return t.out_bytes + (t.out_extra_bits >> 3);
}

} // namespace vk
