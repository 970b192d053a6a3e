// Bit output, least significant bit first, into the caller's output buffer.
//
// Bits gather in a 64-bit accumulator and leave it four bytes at a time. The buffer is handed to
// write_output only when it is full (before the next byte goes in) and, in flush mode, at every
// byte alignment, so the chunks that write_output sees do not depend on the accumulator's width.
#pragma once

#include <cstdint>
#include <cstring>

#include "zip/deflate/deflate_context.h"

namespace vk {

// Hands the buffered bytes to write_output. A refusal sets `failure` and drops all later output.
void flush_output(DeflateContext &context) noexcept;

inline void put_byte(DeflateContext &context, std::uint8_t byte) noexcept
{
    BitWriter &w = context.bits;
    if (w.out_offset >= w.out_size)
        flush_output(context);
    w.out_buf[w.out_offset++] = byte;
}

inline void put_word32(DeflateContext &context) noexcept
{
    BitWriter &w = context.bits;
    const auto word = static_cast<std::uint32_t>(w.bit_buf);
    if (w.out_size - w.out_offset >= 4) {
        std::uint8_t *out = w.out_buf + w.out_offset;
        out[0] = static_cast<std::uint8_t>(word);
        out[1] = static_cast<std::uint8_t>(word >> 8);
        out[2] = static_cast<std::uint8_t>(word >> 16);
        out[3] = static_cast<std::uint8_t>(word >> 24);
        w.out_offset += 4;
    } else {
        for (int shift = 0; shift < 32; shift += 8)
            put_byte(context, static_cast<std::uint8_t>(word >> shift));
    }
    w.bit_buf >>= 32;
    w.bit_count -= 32;
}

// Appends the low `length` bits of `value` (1 to 32 bits, no check). The block coder uses it to
// send a code and its extra bits in one step.
inline void put_bits_wide(DeflateContext &context, std::uint32_t value, int length) noexcept
{
    BitWriter &w = context.bits;
    w.bits_written += static_cast<std::uint32_t>(length);
    w.bit_buf |= static_cast<std::uint64_t>(value) << w.bit_count;
    w.bit_count += length;
    if (w.bit_count >= 32)
        put_word32(context);
}

// Appends the low `length` bits of `value`; `length` must be 1 to 15 ("invalid length").
void put_bits(DeflateContext &context, std::uint32_t value, int length) noexcept;

// The low `n` bits of `code` in reverse order.
[[nodiscard]] std::uint32_t reverse_bits(std::uint32_t code, int n) noexcept;

// Writes the pending bits up to the byte boundary (zero bits fill), then in flush mode hands the
// buffer to write_output.
void align_bits(DeflateContext &context) noexcept;

// Writes a stored block's body after aligning: with `header`, its length and the length's one's
// complement; then the bytes, which in flush mode go to write_output directly from `bytes`.
void put_stored(DeflateContext &context, const std::uint8_t *bytes, std::uint32_t length,
                bool header) noexcept;

} // namespace vk
