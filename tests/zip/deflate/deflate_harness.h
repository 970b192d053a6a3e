// Drives the compressor over an in-memory entry the way the archive writer does, with input split
// and output refused on cue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "zip/deflate/deflate.h"

namespace vk::test {

struct CompressOptions
{
    int level = 8;
    // Largest count each read_input call returns, given the call's number and its capacity;
    // null reads as much as asked. Returning 0 here is turned into 1 (0 would end the entry).
    std::function<std::uint32_t(std::size_t call, std::uint32_t capacity)> chunk;
    // Ends the input with -1 instead of 0.
    bool end_with_minus_one = false;
    // The entry's internal-attributes word as passed to ct_init; 0xFFFF asks for text detection.
    std::uint16_t data_kind = 0;
    // write_output accepts this many bytes in total, then refuses whole chunks.
    std::size_t accept_bytes = std::numeric_limits<std::size_t>::max();
};

struct CompressResult
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t size = 0;
    const char *failure = nullptr;
    std::uint16_t flags = 0;
    std::uint16_t data_kind = 0; // the internal-attributes word after compression
    std::vector<std::size_t> chunk_sizes; // every accepted non-empty write_output call, in order
    std::vector<bool> chunk_from_buffer; // whether that chunk was handed over in the io_buffer
    std::size_t refused_calls = 0;
    std::size_t bytes_read = 0;
};

// Compresses `input` as one entry on `context` (reused as the archive writer reuses it).
CompressResult Compress(DeflateContext &context, std::span<const std::uint8_t> input,
                        const CompressOptions &options = {});

// The same on a fresh context.
CompressResult Compress(std::span<const std::uint8_t> input, const CompressOptions &options = {});

inline std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace vk::test
