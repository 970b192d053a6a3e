/*
 * Decodes a raw deflate stream without zlib and records each block's header fields and tokens next
 * to the inflated bytes, so tests can check both content and structure. ReadStream reads block
 * headers through Bits and builds Code decoders for fixed or dynamic blocks. It hands each
 * compressed block body to ReadCodes and copies stored bytes directly. Every decode error throws
 * Failure, which ReadStream turns into an empty result and an optional message. Describe prints
 * the tokens as one line of text.
 */
#include "stream_reader.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace vk::test {

namespace {

// Indexed by length symbol minus 257: symbol 266 gives base 13 plus one extra bit, so length 13 or
// 14; symbol 285 is 258 with no extra bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Slot order of the code-length code's lengths in a dynamic header: the first 3-bit value read
// belongs to symbol 16.
constexpr std::size_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                    11, 4,  12, 3, 13, 2, 14, 1, 15};

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class Bits
{
public:
    explicit Bits(std::span<const std::uint8_t> data) : m_Data(data) { }
    // Reads n bits least significant first, the first bit read landing in bit 0, as deflate packs
    // header fields and extra bits; Get(0) reads nothing and returns 0. Running past the data
    // throws, so a truncated stream fails.
    int Get(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (m_Pos >= m_Data.size() * 8)
                throw Failure("stream ends early");
            v |= ((m_Data[m_Pos >> 3] >> (m_Pos & 7)) & 1) << i;
            ++m_Pos;
        }
        return v;
    }
    void Align() { m_Pos = (m_Pos + 7) & ~std::size_t{7}; }
    std::size_t Position() const { return m_Pos; }

private:
    std::span<const std::uint8_t> m_Data;
    std::size_t m_Pos = 0;
};

// Canonical decoding, one bit at a time (RFC 1951 section 3.2.2).
class Code
{
public:
    explicit Code(const std::vector<int> &lengths)
    {
        // left counts the codes still free at each length: it doubles per length and loses that
        // length's count, so a negative value means more codes than the lengths allow. A positive
        // rest is accepted, so incomplete codes pass; count[0] is cleared because length 0 marks
        // an unused symbol.
        std::array<int, 16> count{};
        for (int l : lengths)
            ++count[static_cast<std::size_t>(l)];
        count[0] = 0;
        int left = 1;
        for (std::size_t len = 1; len < 16; ++len) {
            left = left * 2 - count[len];
            if (left < 0)
                throw Failure("over-subscribed code");
        }
        m_Count = count;
        // offset[len] is where the symbols of that length start in m_Symbols; walking symbols in
        // ascending order fills each length in canonical order, so lengths {2,1,3,3} give
        // m_Symbols {1,0,2,3}.
        std::array<int, 16> offset{};
        for (std::size_t len = 1; len < 15; ++len)
            offset[len + 1] = offset[len] + count[len];
        m_Symbols.resize(lengths.size());
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] != 0)
                m_Symbols[static_cast<std::size_t>(
                        offset[static_cast<std::size_t>(lengths[s])]++)] = static_cast<int>(s);
    }
    // Reads the code most significant bit first, keeping first, the smallest code of the current
    // length, and index, where that length's symbols start. With lengths {2,1,3,3}, bits 1,1,0 end
    // at length 3 with code 6 and first 6, giving symbol 2. Fifteen bits without a match throw.
    int Decode(Bits &bits) const
    {
        int code = 0, first = 0, index = 0;
        for (std::size_t len = 1; len < 16; ++len) {
            code |= bits.Get(1);
            const int count = m_Count[len];
            if (code - count < first)
                return m_Symbols[static_cast<std::size_t>(index + (code - first))];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw Failure("invalid code");
    }

private:
    std::array<int, 16> m_Count{};
    std::vector<int> m_Symbols;
};

// Decodes one block body: literals become tokens with length 0 and go straight to the output, 256
// ends the block, and 257 to 285 start a match whose distance symbol follows; symbols 286 and 287
// and distances 30 and 31 are rejected.
void ReadCodes(Bits &bits, Block &block, StreamInfo &info, const Code &lit, const Code &dist)
{
    for (;;) {
        const int symbol = lit.Decode(bits);
        if (symbol < 256) {
            block.tokens.push_back({symbol, 0, 0});
            info.output.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == 256)
            return;
        if (symbol > 285)
            throw Failure("bad length symbol");
        const int length = kLengthBase[symbol - 257] + bits.Get(kLengthExtra[symbol - 257]);
        const int dsym = dist.Decode(bits);
        if (dsym > 29)
            throw Failure("bad distance symbol");
        const int distance = kDistBase[dsym] + bits.Get(kDistExtra[dsym]);
        if (static_cast<std::size_t>(distance) > info.output.size())
            throw Failure("distance too far back");
        block.tokens.push_back({symbol, length, distance});
        // Copying byte by byte lets a match overlap its own output: 'a' then length 4 at distance
        // 1 gives 'aaaaa'. The distance check above spans all output so far, so matches may reach
        // into earlier blocks.
        for (int i = 0; i < length; ++i)
            info.output.push_back(
                    info.output[info.output.size() - static_cast<std::size_t>(distance)]);
    }
}

// Header counts give 257 to 288 literal/length lengths, 1 to 32 distance lengths and 4 to 19
// code-length lengths, the unsent ones staying 0. Both tables are decoded as one run and split
// afterwards, so a repeat may cross from one into the other.
void ReadDynamic(Bits &bits, Block &block, StreamInfo &info)
{
    block.literal_codes = bits.Get(5) + 257;
    block.distance_codes = bits.Get(5) + 1;
    block.length_codes = bits.Get(4) + 4;
    block.code_length_lengths.assign(19, 0);
    for (int i = 0; i < block.length_codes; ++i)
        block.code_length_lengths[kOrder[i]] = bits.Get(3);
    const Code lengths_code(block.code_length_lengths);
    std::vector<int> lengths;
    const auto wanted = static_cast<std::size_t>(block.literal_codes + block.distance_codes);
    while (lengths.size() < wanted) {
        const int symbol = lengths_code.Decode(bits);
        if (symbol < 16) {
            lengths.push_back(symbol);
        } else if (symbol == 16) {
            if (lengths.empty())
                throw Failure("repeat without a length");
            // 16 repeats the last length 3 to 6 times; 17 gives 3 to 10 zeros, 18 gives 11 to 138.
            const int repeat = 3 + bits.Get(2);
            lengths.insert(lengths.end(), static_cast<std::size_t>(repeat), lengths.back());
        } else {
            const int repeat = symbol == 17 ? 3 + bits.Get(3) : 11 + bits.Get(7);
            lengths.insert(lengths.end(), static_cast<std::size_t>(repeat), 0);
        }
    }
    if (lengths.size() != wanted)
        throw Failure("code lengths run past the end");
    block.literal_lengths.assign(lengths.begin(), lengths.begin() + block.literal_codes);
    block.distance_lengths.assign(lengths.begin() + block.literal_codes, lengths.end());
    ReadCodes(bits, block, info, Code(block.literal_lengths), Code(block.distance_lengths));
}

} // namespace

// first_bit records where each block header starts; stored blocks keep no tokens, only
// stored_length. On any Failure the partial result is dropped, and error may be null.
std::optional<StreamInfo> ReadStream(std::span<const std::uint8_t> stream, std::string *error)
{
    StreamInfo info;
    Bits bits(stream);
    try {
        bool final = false;
        while (!final) {
            Block block{};
            block.first_bit = bits.Position();
            final = bits.Get(1) != 0;
            block.final = final;
            const int type = bits.Get(2);
            if (type == 0) {
                block.type = BlockType::Stored;
                bits.Align();
                const int len = bits.Get(16);
                const int nlen = bits.Get(16);
                if ((len ^ 0xFFFF) != nlen)
                    throw Failure("stored length check");
                block.stored_length = static_cast<std::size_t>(len);
                for (int i = 0; i < len; ++i)
                    info.output.push_back(static_cast<std::uint8_t>(bits.Get(8)));
            } else if (type == 1) {
                block.type = BlockType::Fixed;
                std::vector<int> lit(288), dist(30, 5);
                for (std::size_t s = 0; s < 288; ++s)
                    lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
                ReadCodes(bits, block, info, Code(lit), Code(dist));
            } else if (type == 2) {
                block.type = BlockType::Dynamic;
                ReadDynamic(bits, block, info);
            } else {
                throw Failure("reserved block type");
            }
            info.blocks.push_back(std::move(block));
        }
        info.bits_used = bits.Position();
    } catch (const Failure &failure) {
        if (error != nullptr)
            *error = failure.what();
        return std::nullopt;
    }
    return info;
}

// Matches print as [length,distance], printable ASCII as itself, and other bytes plus '[' and '<'
// as <hex>, so the text stays unambiguous: 'a' then a match of 3 at distance 1 prints a[3,1].
// Stored blocks add nothing, having no tokens.
std::string Describe(const StreamInfo &info)
{
    std::string text;
    char buffer[32];
    for (const Block &block : info.blocks) {
        for (const Token &t : block.tokens) {
            if (t.length != 0) {
                std::snprintf(buffer, sizeof buffer, "[%d,%d]", t.length, t.distance);
                text += buffer;
            } else if (t.symbol >= 0x20 && t.symbol < 0x7F && t.symbol != '[' && t.symbol != '<') {
                text += static_cast<char>(t.symbol);
            } else {
                std::snprintf(buffer, sizeof buffer, "<%02x>", t.symbol);
                text += buffer;
            }
        }
    }
    return text;
}

} // namespace vk::test
