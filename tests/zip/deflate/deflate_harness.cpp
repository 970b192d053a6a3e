/*
 * Runs one entry through the compressor with in-memory callbacks and records its output, failures
 * and reads in a CompressResult. Compress prepares the context in a fixed order (begin the entry,
 * install the callbacks and owner, point the bit writer at a guarded buffer, initialise the tally
 * and the matcher), then runs deflate_stream. Both callbacks reach the shared Entry through the
 * context's owner pointer.
 */
#include "deflate_harness.h"

#include <algorithm>
#include <cstring>

namespace vk::test {

namespace {

struct Entry
{
    std::span<const std::uint8_t> input;
    std::size_t position = 0;
    std::size_t calls = 0;
    const CompressOptions *options = nullptr;
    CompressResult *result = nullptr;
    const std::uint8_t *io_buffer = nullptr;
};

int ReadEntry(DeflateContext *context, std::uint8_t *destination, std::uint32_t capacity)
{
    // The owner must already point at this call's Entry, so it is set before deflate_stream runs.
    auto &entry = *static_cast<Entry *>(context->owner);
    const std::size_t left = entry.input.size() - entry.position;
    if (left == 0)
        return entry.options->end_with_minus_one ? -1 : 0;
    std::size_t n = std::min<std::size_t>(left, capacity);
    // A chunk answer of 0 becomes 1, so 0 is returned only at the true end: with 100 bytes left
    // and chunk giving 0, this read returns 1.
    if (entry.options->chunk)
        n = std::min<std::size_t>(
                n, std::max<std::uint32_t>(1, entry.options->chunk(entry.calls, capacity)));
    ++entry.calls;
    std::memcpy(destination, entry.input.data() + entry.position, n);
    entry.position += n;
    entry.result->bytes_read += n;
    return static_cast<int>(n);
}

void WriteEntry(void *owner, const std::uint8_t *bytes, std::uint32_t *size)
{
    auto &entry = *static_cast<Entry *>(owner);
    if (*size == 0)
        return;
    CompressResult &result = *entry.result;
    // A refusal keeps *size unchanged and takes no part of the chunk: with 4 bytes taken, a limit
    // of 5 and a 2-byte chunk, 6 > 5 refuses it all.
    if (result.bytes.size() + *size > entry.options->accept_bytes) {
        ++result.refused_calls;
        return;
    }
    result.bytes.insert(result.bytes.end(), bytes, bytes + *size);
    result.chunk_sizes.push_back(*size);
    // A pointer match means the chunk came from the harness's io_buffer rather than from
    // elsewhere, such as the window.
    result.chunk_from_buffer.push_back(bytes == entry.io_buffer);
    *size = 0;
}

} // namespace

CompressResult Compress(DeflateContext &context, std::span<const std::uint8_t> input,
                        const CompressOptions &options)
{
    CompressResult result;
    // The writer's io_buffer, with guard bytes behind it that must stay untouched.
    std::vector<std::uint8_t> io_buffer(kOutputBufferSize + 64, 0xA5);
    Entry entry{input, 0, 0, &options, &result, io_buffer.data()};

    deflate_begin_entry(context);
    context.read_input = ReadEntry;
    context.write_output = WriteEntry;
    context.owner = &entry;
    context.level = options.level;
    bits_init(context, io_buffer.data(), kOutputBufferSize, true);
    result.data_kind = options.data_kind;
    // The requested kind is copied in first because ct_init reads and may update the word through
    // this pointer.
    ct_init(context, &result.data_kind);
    match_init(context, options.level, &result.flags);
    result.size = deflate_stream(context);
    result.failure = context.failure;
    // A changed guard byte replaces any failure the compressor reported.
    for (std::size_t n = kOutputBufferSize; n < io_buffer.size(); ++n) {
        if (io_buffer[n] != 0xA5) {
            result.failure = "test: output buffer overrun";
            break;
        }
    }
    return result;
}

CompressResult Compress(std::span<const std::uint8_t> input, const CompressOptions &options)
{
    DeflateContextPtr context(deflate_alloc());
    return Compress(*context, input, options);
}

} // namespace vk::test
