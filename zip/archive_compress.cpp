// Drives the compressor for one deflated entry: input from the entry's source, output through
// the writer's I/O buffer into WriteBytes.
#include "zip/archive_writer_state.h"

namespace vk {
namespace {

int ReadInput(DeflateContext *context, std::uint8_t *destination, std::uint32_t capacity)
{
    auto &writer = *static_cast<ArchiveWriter *>(context->owner);
    return static_cast<int>(ReadSource(writer.source, destination, capacity));
}

// Never changes `bytes`: they may be the compressor's window. After a failed write the sink
// stays failed and refuses everything, so the count is left as it is and the compressor stops
// offering output; the entry then fails on the sink's state.
void WriteOutput(void *owner, const std::uint8_t *bytes, std::uint32_t *size)
{
    auto &writer = *static_cast<ArchiveWriter *>(owner);
    if (*size != 0 && WriteBytes(writer, bytes, *size) != 0)
        *size = 0;
}

} // namespace

bool CompressEntry(ArchiveWriter &writer, ArchiveEntry &entry, std::uint32_t &compressedSize)
{
    if (!writer.compressor)
        writer.compressor.reset(deflate_alloc());
    DeflateContext &z = *writer.compressor;
    deflate_begin_entry(z);
    z.read_input = ReadInput;
    z.write_output = WriteOutput;
    z.owner = &writer;
    z.level = 8;
    bits_init(z, writer.ioBuffer.data(), static_cast<std::uint32_t>(writer.ioBuffer.size()), true);
    ct_init(z, &entry.internalAttributes);
    match_init(z, 8, &entry.flags);
    compressedSize = deflate_stream(z);
    return z.failure == nullptr;
}

} // namespace vk
