// Bit output and the hand-over of the output buffer.
#include "zip/deflate/bit_writer.h"

#include <algorithm>

#include "zip/deflate/deflate.h"

namespace vk {

namespace {

// Offers `size` bytes to write_output unless output has already failed; records a refusal.
void offer(DeflateContext &context, const std::uint8_t *bytes, std::uint32_t size) noexcept
{
    BitWriter &w = context.bits;
    if (w.out_failed)
        return;
    // write_output lowers `left` to the bytes it did not take; any remainder marks the output
    // failed, and every later offer is dropped.
    std::uint32_t left = size;
    context.write_output(context.owner, bytes, &left);
    if (left != 0) {
        w.out_failed = true;
        context.failure = "write failed";
    }
}

} // namespace

void bits_init(DeflateContext &context, std::uint8_t *buffer, std::uint32_t capacity,
               bool flush_mode) noexcept
{
    BitWriter &w = context.bits;
    w.out_buf = buffer;
    w.out_size = capacity;
    w.flush_mode = flush_mode;
    w.out_offset = 0;
    w.bit_buf = 0;
    w.bit_count = 0;
    w.bits_written = 0;
    w.out_failed = false;
}

void flush_output(DeflateContext &context) noexcept
{
    BitWriter &w = context.bits;
    offer(context, w.out_buf, w.out_offset);
    // Whether or not the bytes went out, the buffer is free again: nothing is ever written past
    // its end, and after a refusal the rest of the entry's output is dropped.
    w.out_offset = 0;
}

void put_bits(DeflateContext &context, std::uint32_t value, int length) noexcept
{
    // Lengths 16 to 32 are still written, with the failure noted; below 1 or above 32 nothing is
    // written.
    if (length < 1 || length > 15) {
        context.failure = "invalid length";
        if (length < 1 || length > 32)
            return;
    }
    put_bits_wide(context, value, length);
}

// Reverses the low n bits: reverse_bits(0b110, 3) gives 0b011.
std::uint32_t reverse_bits(std::uint32_t code, int n) noexcept
{
    std::uint32_t result = 0;
    for (int i = 0; i < n; ++i) {
        result = (result << 1) | (code & 1);
        code >>= 1;
    }
    return result;
}

void align_bits(DeflateContext &context) noexcept
{
    BitWriter &w = context.bits;
    // Drains the pending bits a byte at a time from the low end, the last byte possibly partial;
    // the counts are reset below.
    while (w.bit_count > 0) {
        put_byte(context, static_cast<std::uint8_t>(w.bit_buf));
        w.bit_buf >>= 8;
        w.bit_count -= 8;
    }
    if (w.flush_mode)
        flush_output(context);
    w.bit_buf = 0;
    w.bit_count = 0;
    // Rounds the bit count up to a byte boundary: 13 becomes 16.
    w.bits_written = (w.bits_written + 7) & ~std::uint32_t{7};
}

void put_stored(DeflateContext &context, const std::uint8_t *bytes, std::uint32_t length,
                bool header) noexcept
{
    BitWriter &w = context.bits;
    align_bits(context);
    if (header) {
        // The stored-block header is LEN then its complement NLEN, each little-endian: length 5
        // writes 05 00 FA FF.
        const std::uint32_t complement = ~length & 0xFFFF;
        put_byte(context, static_cast<std::uint8_t>(length));
        put_byte(context, static_cast<std::uint8_t>(length >> 8));
        put_byte(context, static_cast<std::uint8_t>(complement));
        put_byte(context, static_cast<std::uint8_t>(complement >> 8));
        w.bits_written += 32;
    }
    // In flush mode the buffered bytes go out first and the data is then offered straight from the
    // caller, keeping their order without a copy.
    if (w.flush_mode) {
        flush_output(context);
        if (length != 0)
            offer(context, bytes, length);
    } else {
        std::uint32_t done = 0;
        // Otherwise the data is copied in, flushing each time the buffer fills, so data larger
        // than the buffer is split across flushes.
        while (done < length) {
            if (w.out_offset >= w.out_size)
                flush_output(context);
            const std::uint32_t n = std::min(length - done, w.out_size - w.out_offset);
            std::memcpy(w.out_buf + w.out_offset, bytes + done, n);
            w.out_offset += n;
            done += n;
        }
    }
    w.bits_written += 8 * length;
}

} // namespace vk
