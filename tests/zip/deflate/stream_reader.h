// A small, slow deflate reader of our own that reports how a stream is built: block types, the
// code lengths of dynamic blocks, and every literal and match. Tests use it to check the exact
// choices the compressor made, not only that the stream inflates.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vk::test {

enum class BlockType { Stored = 0, Fixed = 1, Dynamic = 2 };

struct Token
{
    int symbol; // literal/length symbol: 0-255 literal, 257-285 length
    int length; // 0 for a literal
    int distance; // 0 for a literal
};

struct Block
{
    BlockType type;
    bool final;
    std::size_t first_bit; // position of the block header in the stream
    // Dynamic blocks: HLIT + 257, HDIST + 1, HCLEN + 4, and the code lengths as sent.
    int literal_codes = 0;
    int distance_codes = 0;
    int length_codes = 0;
    std::vector<int> code_length_lengths; // indexed by code-length symbol 0-18
    std::vector<int> literal_lengths;
    std::vector<int> distance_lengths;
    std::vector<Token> tokens; // without the end-of-block symbol
    std::size_t stored_length = 0;
};

struct StreamInfo
{
    std::vector<Block> blocks;
    std::vector<std::uint8_t> output;
    std::size_t bits_used = 0; // up to the end of the final block
};

// Reads a whole raw deflate stream; nothing on any error (with `error` set when given).
std::optional<StreamInfo> ReadStream(std::span<const std::uint8_t> stream,
                                     std::string *error = nullptr);

// Literals and matches of all blocks, as a compact text: "a" for a literal byte a (printable) or
// "<xx>" for other bytes, "[L,D]" for a match of length L at distance D.
std::string Describe(const StreamInfo &info);

} // namespace vk::test
