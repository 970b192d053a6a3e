/*
 * Inflates a raw deflate stream with zlib into 64 KiB chunks and appends each chunk's output. The
 * result counts only when zlib reports the stream's end with every input byte consumed.
 */
#include "zlib_inflate.h"

#include <zlib.h>

namespace vk::test {

std::optional<std::vector<std::uint8_t>> ZlibInflate(std::span<const std::uint8_t> stream)
{
    z_stream z{};
    // Window bits of -15 select raw deflate, with no zlib header or checksum, and a 32 KiB window.
    if (inflateInit2(&z, -15) != Z_OK)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[65536];
    z.next_in = const_cast<Bytef *>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    const bool complete = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!complete)
        return std::nullopt;
    return out;
}

} // namespace vk::test
