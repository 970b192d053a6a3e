// The deflate compressor (RFC 1951 raw stream, ZIP method 8), as the archive writer drives it.
//
// One DeflateContext per archive, allocated for the first deflated entry and reused. Per entry:
//
//     DeflateContext &z = *context;
//     deflate_begin_entry(z);                 // failure cleared, tables marked for rebuilding
//     z.read_input = ...; z.write_output = ...; z.owner = writer; z.level = 8;
//     bits_init(z, io_buffer, 16384, true);   // the caller owns the output buffer
//     ct_init(z, &entry.internal_attributes);
//     match_init(z, 8, &entry.flags);         // ORs kDeflateFlagMaximum into the flags
//     std::uint32_t size = deflate_stream(z);
//     if (z.failure) ...                      // the entry failed
//
// The compressor writes its output into the caller's buffer and hands it to write_output whenever
// it is full, at each byte alignment and around each stored block; stored block bytes go to
// write_output straight from the window. When write_output refuses bytes (leaves the size
// unchanged), the compressor never writes past the buffer: it sets `failure`, drops all later
// output, stops reading input, and deflate_stream returns soon after.
//
// Two contexts share nothing: two entries may be compressed at once on two threads.
#pragma once

#include <cstdint>
#include <memory>

#include "zip/deflate/deflate_context.h"

namespace vk {

// General-purpose flag bits that match_init ORs into the entry's flag word.
inline constexpr std::uint16_t kDeflateFlagMaximum = 2; // level 8 or above
inline constexpr std::uint16_t kDeflateFlagFast = 4; // level 2 or below

// Where a context lives. Large: on huge pages (platform/large_memory.h), 2 MiB resident once
// used instead of about 1.1 MiB, for contexts that search long inputs; their searches run about
// a tenth faster, and steadily so. Ordinary memory for the rest: a context that only ever sees
// small files touches a third of itself.
enum class DeflateMemory {
    Ordinary,
    Large,
};

// A context with its tree descriptors set and window_size 0; everything else is set up per entry.
// The window starts zeroed. Release with deflate_free (null is allowed). Large falls back to
// ordinary memory when huge-page memory cannot be had.
[[nodiscard]] DeflateContext *deflate_alloc(DeflateMemory memory = DeflateMemory::Ordinary);
void deflate_free(DeflateContext *context) noexcept;

struct DeflateContextDeleter
{
    void operator()(DeflateContext *context) const noexcept { deflate_free(context); }
};
using DeflateContextPtr = std::unique_ptr<DeflateContext, DeflateContextDeleter>;

// Starts an entry: clears `failure`, marks the fixed code tables for rebuilding and sets
// window_size to 0. Callbacks, owner and level are the caller's to set.
void deflate_begin_entry(DeflateContext &context) noexcept;

// Output goes to `buffer` (`capacity` bytes, 16384 for the archive writer). In flush mode the
// buffer is handed to write_output when full and at every byte alignment.
void bits_init(DeflateContext &context, std::uint8_t *buffer, std::uint32_t capacity,
               bool flush_mode) noexcept;

// Keeps `data_kind` (the entry's internal-attributes word; 0xFFFF asks for text detection, any
// other value is left alone), resets the size counts, builds the code tables when marked for
// rebuilding and starts the first block.
void ct_init(DeflateContext &context, std::uint16_t *data_kind) noexcept;

// Checks the level (1 to 8, else failure "bad pack level"), loads its configuration, marks
// `flags`, clears the hash heads and reads the first input.
void match_init(DeflateContext &context, int level, std::uint16_t *flags) noexcept;

// Compresses the rest of the entry. Returns the compressed size in bytes (the partial last byte
// counted). The output is byte-aligned and handed to write_output before it returns.
[[nodiscard]] std::uint32_t deflate_stream(DeflateContext &context) noexcept;

} // namespace vk
