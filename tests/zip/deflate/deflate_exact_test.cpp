// The exact streams the compressor must produce: bytes worked out by hand or with an independent
// model, and the block types, code lengths and match choices read back from the stream.
#include <numeric>
#include <ostream>
#include <queue>
#include <string>

#include <gtest/gtest.h>

#include "deflate_harness.h"
#include "stream_reader.h"
#include "test_data.h"
#include "zip/crc32.h"
#include "zip/deflate/block_coder.h"
#include "zlib_inflate.h"

namespace vk::test {
namespace {

std::string Hex(const std::vector<std::uint8_t> &bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

StreamInfo Read(const CompressResult &result)
{
    std::string error;
    auto info = ReadStream(result.bytes, &error);
    EXPECT_TRUE(info.has_value()) << error;
    return info.value_or(StreamInfo{});
}

// The de Bruijn sequence of order 3 over "abcdefgh" (every 3-letter string exactly once, read
// cyclically), made linear by repeating its first two letters: 514 letters and not one match.
ByteVector DeBruijnLetters()
{
    ByteVector out;
    std::vector<int> a(3 * 8 + 1, 0);
    auto visit = [&](auto &&self, std::size_t t, std::size_t p) -> void {
        if (t > 3) {
            if (3 % p == 0)
                for (std::size_t j = 1; j <= p; ++j)
                    out.push_back(static_cast<std::uint8_t>('a' + a[j]));
            return;
        }
        a[t] = a[t - p];
        self(self, t + 1, p);
        for (int j = a[t - p] + 1; j < 8; ++j) {
            a[t] = j;
            self(self, t + 1, t);
        }
    };
    visit(visit, 1, 1);
    out.push_back(out[0]);
    out.push_back(out[1]);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Whole streams, byte for byte.

struct KnownStream
{
    std::string name;
    ByteVector input;
    std::string hex;

    friend void PrintTo(const KnownStream &c, std::ostream *os) { *os << c.name; }
};

class KnownStreamTest : public testing::TestWithParam<KnownStream>
{
};

TEST_P(KnownStreamTest, GivesExactlyTheseBytes)
{
    const KnownStream &c = GetParam();
    const CompressResult result = Compress(c.input);
    EXPECT_EQ(result.failure, nullptr);
    EXPECT_EQ(Hex(result.bytes), c.hex);
    EXPECT_EQ(result.size, c.hex.size() / 2);
    EXPECT_EQ(result.flags, kDeflateFlagMaximum);
}

ByteVector Text(std::string_view s)
{
    return ByteVector(s.begin(), s.end());
}

INSTANTIATE_TEST_SUITE_P(
        Streams, KnownStreamTest,
        testing::Values(
                // A fixed-code block holding only the end-of-block code: header bits 1,1,0 and
                // seven zero bits.
                KnownStream{"Empty", {}, "0300"},
                // Header 1,1,0; fixed code of 0x61 (0x91 in 8 bits); end of block. A stored
                // block would take 5 bytes.
                KnownStream{"OneByte", Text("a"), "4b0400"},
                // Two literals (position 0 is never a match source), then length 8 (code 262,
                // 0000110) at distance 1 (00000).
                KnownStream{"RunAtEntryStart", Text("aaaaaaaaaa"), "4b4c840100"},
                // "abca", then the string at 4 matches the one at 1: length 8, distance 3.
                KnownStream{"Period3", Text("abcabcabcabc"), "4b4c4a4e842100"},
                // Fixed and dynamic codes cost the same number of bytes: fixed is chosen.
                KnownStream{"FixedWinsATie1", Text("bcccebbfadebcbbecabeg"),
                            "4b4a4e4e4e4d4a4a4b4c494d4a4e4a4a4d4e4c4a4d0700"},
                KnownStream{"FixedWinsATie2", Text("dabccfgcabaeaedbbfafbf"),
                            "4b494c4a4e4e4b4f4e4c4a4c4d4c4d494a4a4b4c4b4a0300"},
                KnownStream{
                        "DeBruijnDynamic", DeBruijnLetters(),
                        "05c1070100000c02a0acea3cfd130c001010708081000506121478a0c180050711127490"
                        "a1408586234eb8c319175c7183090b3ed870e0c243880839c448902243890a3dd468d0a2"
                        "c388093bcc58b0622329f24893214b8e127594a950a5c613ef78e68557de68d1479b0e5d"
                        "7a8c9863cc84293356ecb166c3961d27ee3873e1ca4dd2499622559aee74d64557dde493"
                        "2d47ae3ce5142b51aa4c3dd56ad4aad34eb316addaeece77b9ebddce3ee7dcf32ebee4d2"
                        "cbaebee6daeb6ebee5d6db6cc7ae3d274e9db971ebce8b576f499a2c6dbaacd9daaedb"
                        "8007"}),
        [](const auto &testInfo) { return testInfo.param.name; });

// Incompressible input is one stored block: the header bits 1,0,0 padded to a byte, the length
// and its complement, then the bytes themselves.
TEST(StoredBlock, HoldsTheInputVerbatim)
{
    const ByteVector input = UniqueTrigramBytes(300, 21);
    const CompressResult result = Compress(input);
    ByteVector expected = {0x01, 0x2C, 0x01, 0xD3, 0xFE};
    expected.insert(expected.end(), input.begin(), input.end());
    EXPECT_EQ(Hex(result.bytes), Hex(expected));
    EXPECT_EQ(result.size, 305u);
}

// A block whose start the window has slid past cannot be stored, even when storing would be
// cheapest: its bytes are gone. 32767 literals end each block; the second block starts at 32767,
// and the slide at 65274 moves its start below the window.
TEST(StoredBlock, NeedsItsBytesInTheWindow)
{
    const ByteVector input = UniqueTrigramBytes(70000, 22);
    const CompressResult result = Compress(input);
    const StreamInfo info = Read(result);
    ASSERT_EQ(info.blocks.size(), 3u);
    EXPECT_EQ(info.blocks[0].type, BlockType::Stored);
    EXPECT_EQ(info.blocks[0].stored_length, 32767u);
    EXPECT_NE(info.blocks[1].type, BlockType::Stored);
    EXPECT_EQ(info.blocks[1].tokens.size(), 32767u);
    EXPECT_EQ(info.blocks[2].type, BlockType::Stored);
    EXPECT_EQ(info.blocks[2].stored_length, 70000u - 2 * 32767u);
    EXPECT_TRUE(info.output == input);
}

// 514 letters, no match: a dynamic block. Letter counts: 'a' 66, the others 64, end of block 1.
// The end-of-block symbol pairs with the letter the heap yields next among the equal 64s, which
// by the heap's tie rules (equal frequency and depth: the right child moves up; the moving node
// stays when it is not behind) is 'd': 'd' and end of block get 4 bits, all other letters 3.
TEST(DynamicBlock, TreeShapeFollowsTheHeapTieRules)
{
    const CompressResult result = Compress(DeBruijnLetters());
    const StreamInfo info = Read(result);
    ASSERT_EQ(info.blocks.size(), 1u);
    const Block &block = info.blocks[0];
    ASSERT_EQ(block.type, BlockType::Dynamic);
    EXPECT_EQ(block.literal_codes, 257);
    for (int symbol = 0; symbol < block.literal_codes; ++symbol) {
        int expected = 0;
        if (symbol >= 'a' && symbol <= 'h')
            expected = symbol == 'd' ? 4 : 3;
        if (symbol == 256)
            expected = 4;
        EXPECT_EQ(block.literal_lengths[static_cast<std::size_t>(symbol)], expected)
                << "symbol " << symbol;
    }
    for (const Token &t : block.tokens)
        EXPECT_EQ(t.length, 0);
    // No match, yet a distance code of two symbols, 0 and 1, of one bit each.
    EXPECT_EQ(block.distance_codes, 2);
    EXPECT_EQ(block.distance_lengths, (std::vector<int>{1, 1}));
}

// The internal-attributes word: 0 (what the archive writer passes) stays 0; 0xFFFF asks for
// text detection, made on the first block's literals: text when the bytes 0-6 and 128-255 are at
// most a quarter of the bytes 7-127.
TEST(DataKind, DetectedOnlyWhenAskedFor)
{
    struct Case
    {
        const char *name;
        ByteVector input;
        std::uint16_t before, after;
    };
    ByteVector quarter = Text("abcdefgh");
    quarter.insert(quarter.end(), {0x01, 0x90});
    ByteVector over_quarter = quarter;
    over_quarter.push_back(0xF0);
    for (const Case &c : {Case{"text, not asked", Text("plain words"), 0, 0},
                          Case{"text", Text("plain words"), 0xFFFF, 1},
                          Case{"binary", RandomBytes(1000, 41), 0xFFFF, 0},
                          Case{"binary, not asked", RandomBytes(1000, 41), 0, 0},
                          Case{"a quarter is text", quarter, 0xFFFF, 1},
                          Case{"over a quarter", over_quarter, 0xFFFF, 0}}) {
        SCOPED_TRACE(c.name);
        CompressOptions options;
        options.data_kind = c.before;
        EXPECT_EQ(Compress(c.input, options).data_kind, c.after);
    }
}

// ---------------------------------------------------------------------------------------------
// Match choices.

struct MatchCase
{
    std::string name;
    std::string input;
    int level;
    std::string tokens; // Describe() of the stream

    friend void PrintTo(const MatchCase &c, std::ostream *os) { *os << c.name; }
};

class MatchChoiceTest : public testing::TestWithParam<MatchCase>
{
};

TEST_P(MatchChoiceTest, ChoosesTheseLiteralsAndMatches)
{
    const MatchCase &c = GetParam();
    CompressOptions options;
    options.level = c.level;
    const CompressResult result = Compress(Bytes(c.input), options);
    EXPECT_EQ(Describe(Read(result)), c.tokens);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, MatchChoiceTest,
        testing::Values(
                MatchCase{"RunAtStartLazy", "aaaaaaaaaa", 8, "aa[8,1]"},
                MatchCase{"RunAtStartGreedy", "aaaaaaaaaa", 1, "aa[8,1]"},
                // A run whose 3-byte string is new: one literal, then distance 1.
                MatchCase{"RunAfterOtherBytes", "xyzbbbbbbbb", 8, "xyzb[7,1]"},
                // Position 0 is never a match source: the repeat of the entry's first
                // bytes is found only from position 1 on.
                MatchCase{"FirstPositionIsNoSource", "wxyz1wxyz2wxyz", 8, "wxyz1w[3,5]2[4,5]"},
                // Lazy: the 3-byte match at "abc" is held; the next position's match is
                // longer, so "a" becomes a literal.
                MatchCase{"LazyPrefersTheLongerNextMatch", "_abcXbcdefgYabcdefg", 8,
                          "_abcXbcdefgYa[6,8]"},
                // Greedy takes the first match at once.
                MatchCase{"GreedyTakesTheFirstMatch", "_abcXbcdefgYabcdefg", 1,
                          "_abcXbcdefgY[3,11][4,8]"},
                // Among equally long matches the nearest wins.
                MatchCase{"NearestOfEqualMatches", "_wxyz1wxyz2wxyz3", 8, "_wxyz1[4,5]2[4,5]3"}),
        [](const auto &testInfo) { return testInfo.param.name; });

// Length 258 has its own symbol, 285, without extra bits; 257 is symbol 284 with extra bits 30.
TEST(MatchChoice, LongestLengthsUseTheirOwnSymbols)
{
    struct Case
    {
        std::size_t run, length;
        int symbol;
    };
    for (const Case c : {Case{260, 258, 285}, Case{259, 257, 284}, Case{230, 228, 284},
                         Case{229, 227, 284}, Case{228, 226, 283}}) {
        SCOPED_TRACE(c.run);
        const StreamInfo info = Read(Compress(Repeated(c.run, 'x')));
        ASSERT_EQ(info.blocks.size(), 1u);
        const auto &tokens = info.blocks[0].tokens;
        ASSERT_EQ(tokens.size(), 3u);
        EXPECT_EQ(tokens[2].length, static_cast<int>(c.length));
        EXPECT_EQ(tokens[2].distance, 1);
        EXPECT_EQ(tokens[2].symbol, c.symbol);
    }
}

// A 3-byte match farther back than 4096 is not worth its bits in lazy mode; at 4096 it is
// kept. Greedy levels keep it at any distance. The input: one byte, a marker, filler, the marker
// again, more filler. The filler has no repeated 3-byte string and none of the marker's bytes; it
// uses 64 byte values, so that its block is coded rather than stored.
TEST(MatchChoice, ThreeByteMatchesBeyond4096AreDroppedInLazyMode)
{
    struct Case
    {
        std::size_t distance;
        int level;
        bool matched;
    };
    for (const Case c : {Case{4096, 8, true}, Case{4097, 8, false}, Case{4095, 8, true},
                         Case{4097, 3, true}, Case{20000, 2, true}, Case{20000, 8, false}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " level " << c.level);
        const ByteVector marker = {0xF0, 0xF1, 0xF2};
        const std::size_t gap = c.distance - marker.size();
        // The marker's neighbours must differ, so that the repeat is exactly 3 bytes long.
        ByteVector filler;
        for (std::uint64_t seed = 23;
             filler.empty() || filler[0] == filler[gap] || filler[1] == filler[1 + gap]; ++seed)
            filler = UniqueTrigramBytes(30000, seed, 64);
        ByteVector input(filler.begin(), filler.begin() + 1);
        input.insert(input.end(), marker.begin(), marker.end());
        input.insert(input.end(), filler.data() + 1, filler.data() + 1 + gap);
        input.insert(input.end(), marker.begin(), marker.end());
        input.insert(input.end(), filler.data() + 1 + gap, filler.data() + 1 + gap + 100);

        CompressOptions options;
        options.level = c.level;
        const StreamInfo info = Read(Compress(input, options));
        ASSERT_TRUE(info.output == input);
        std::size_t offset = 0;
        std::vector<Token> at_marker;
        for (const Block &block : info.blocks) {
            for (const Token &t : block.tokens) {
                if (offset >= 1 + c.distance && offset < 1 + c.distance + 3)
                    at_marker.push_back(t);
                offset += t.length == 0 ? 1 : static_cast<std::size_t>(t.length);
            }
        }
        if (c.matched) {
            ASSERT_EQ(at_marker.size(), 1u);
            EXPECT_EQ(at_marker[0].length, 3);
            EXPECT_EQ(at_marker[0].distance, static_cast<int>(c.distance));
        } else {
            ASSERT_EQ(at_marker.size(), 3u);
            for (const Token &t : at_marker)
                EXPECT_EQ(t.length, 0);
        }
    }
}

// Depth of an unlimited Huffman code for these frequencies (zeros ignored), by the textbook
// merge of the two lightest nodes.
int UnlimitedDepth(const std::vector<long> &frequencies)
{
    using Node = std::pair<long, int>; // weight, depth
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    for (const long f : frequencies)
        if (f != 0)
            queue.push({f, 0});
    while (queue.size() > 1) {
        const Node a = queue.top();
        queue.pop();
        const Node b = queue.top();
        queue.pop();
        queue.push({a.first + b.first, std::max(a.second, b.second) + 1});
    }
    return queue.empty() ? 0 : queue.top().second;
}

int DistanceCode(int distance)
{
    static constexpr int kBase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    int code = 0;
    while (code < 29 && distance >= kBase[code + 1])
        ++code;
    return code;
}

// Through the whole compressor: one block whose distance codes have Fibonacci counts. Unlimited,
// the distance code would be 16 bits deep; the block's code is limited to 15 bits and complete.
TEST(LengthLimit, RepairsTheDistanceCodeOfARealBlock)
{
    const ByteVector input = FibonacciDistances(1);
    const StreamInfo info = Read(Compress(input));
    ASSERT_TRUE(info.output == input);
    ASSERT_EQ(info.blocks.size(), 1u);
    const Block &block = info.blocks[0];
    ASSERT_EQ(block.type, BlockType::Dynamic);
    std::vector<long> frequencies(30);
    for (const Token &t : block.tokens)
        if (t.length != 0)
            ++frequencies[static_cast<std::size_t>(DistanceCode(t.distance))];
    EXPECT_EQ(UnlimitedDepth(frequencies), 16);
    EXPECT_EQ(*std::max_element(block.distance_lengths.begin(), block.distance_lengths.end()), 15);
    double kraft = 0;
    for (const int length : block.distance_lengths)
        if (length != 0)
            kraft += 1.0 / (1 << length);
    EXPECT_DOUBLE_EQ(kraft, 1.0);
}

// ---------------------------------------------------------------------------------------------
// The block coder on its own: frequencies that make the unlimited code deeper than 15 bits.

struct DirectBlock
{
    std::vector<std::uint8_t> out;
    std::uint32_t size = 0;
    const char *failure = nullptr;
};

void Collect(void *owner, const std::uint8_t *bytes, std::uint32_t *size)
{
    auto &out = *static_cast<std::vector<std::uint8_t> *>(owner);
    out.insert(out.end(), bytes, bytes + *size);
    *size = 0;
}

// Literal 'A' + i tallied F(i + 2) times (1, 2, 3, 5, ..., 10946), round robin; with the
// end-of-block symbol (frequency 1) the unlimited Huffman code is 20 bits deep.
TEST(LengthLimit, RepairsCodesDeeperThan15Bits)
{
    std::vector<int> counts = {1, 2};
    while (counts.size() < 20)
        counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
    ByteVector literals;
    for (std::vector<int> left = counts; std::accumulate(left.begin(), left.end(), 0) > 0;) {
        for (std::size_t i = 0; i < 20; ++i) {
            if (left[i] > 0) {
                literals.push_back(static_cast<std::uint8_t>('A' + i));
                --left[i];
            }
        }
    }

    DeflateContextPtr context(deflate_alloc());
    DeflateContext &z = *context;
    DirectBlock block;
    std::vector<std::uint8_t> io_buffer(kOutputBufferSize);
    deflate_begin_entry(z);
    z.owner = &block.out;
    z.write_output = Collect;
    z.level = 8;
    bits_init(z, io_buffer.data(), kOutputBufferSize, true);
    std::uint16_t attributes = 0;
    ct_init(z, &attributes);
    for (const std::uint8_t literal : literals)
        ASSERT_FALSE(ct_tally(z, 0, literal));
    block.size = ct_finish_block(z, nullptr, static_cast<std::uint32_t>(literals.size()), true);
    ASSERT_EQ(z.failure, nullptr);
    EXPECT_EQ(block.size, block.out.size());

    const auto inflated = ZlibInflate(block.out);
    ASSERT_TRUE(inflated.has_value());
    EXPECT_TRUE(*inflated == literals);

    CompressResult as_result;
    as_result.bytes = block.out;
    const StreamInfo info = Read(as_result);
    ASSERT_EQ(info.blocks.size(), 1u);
    ASSERT_EQ(info.blocks[0].type, BlockType::Dynamic);
    // The repaired lengths, as the repair's rules give them (worked out with an independent
    // model): A-G 15, H-I 13, J 11, then one bit less per letter down to T at 1; end of block 15.
    const int expected[20] = {15, 15, 15, 15, 15, 15, 15, 13, 13, 11,
                              10, 9,  8,  7,  6,  5,  4,  3,  2,  1};
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(info.blocks[0].literal_lengths['A' + i], expected[i]) << char('A' + i);
    EXPECT_EQ(info.blocks[0].literal_lengths[256], 15);
    EXPECT_EQ(block.size, 9401u);
    EXPECT_EQ(Crc32Update(0, block.out.data(), block.out.size()), 0x147CCA1Du);
}

} // namespace
} // namespace vk::test
