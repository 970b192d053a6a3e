#include "zip/archive_writer_state.h"

namespace vk {

void CompressorRelease::operator()(DeflateContext *) const noexcept { }

bool CompressEntry(ArchiveWriter &, ArchiveEntry &, std::uint32_t &compressedSize)
{
    // The compressor is not linked yet: deflated entries fail rather than be stored silently.
    compressedSize = 0;
    return false;
}

} // namespace vk
