#include "zip/entry_reuse.h"

namespace vk {

ReusedStream ReuseStream(const PreviousPackage &previous, std::string_view entryName,
                         ArchiveSource &source, std::vector<std::uint8_t> &scratch,
                         const PreviousPackage::Put &put)
{
    ReusedStream result;
    if (!source.file || source.bytesRead != 0)
        return result;
    const DirectoryEntry *entry = previous.Candidate(
            {entryName, source.expectedSize, source.dosDateTime, source.modificationTime});
    ProvenStream proof;
    if (!entry || !previous.Prove(*entry, *source.file, &proof, &scratch))
        return result;
    result.taken = true;
    result.streamSize = proof.streamSize;
    if (proof.kept) {
        result.outputOk = scratch.empty() || put(scratch);
    } else {
        bool refused = false;
        const bool copied = previous.Copy(
                *entry, proof,
                [&](std::span<const std::uint8_t> bytes) {
                    refused = !put(bytes);
                    return !refused;
                },
                &result.failure);
        result.outputOk = !refused;
        result.broken = !copied && !refused;
    }
    source.bytesRead = source.expectedSize;
    source.crc = proof.crc;
    return result;
}

} // namespace vk
