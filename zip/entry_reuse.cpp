/*
 * Tries the previous package's stream before the caller compresses the file: Candidate picks an
 * entry by name, size and times, Prove checks it against the file's bytes, and the proven stream
 * then goes to the output from the kept buffer or through a second read by Copy.
 */
#include "zip/entry_reuse.h"

#include <optional>

namespace vk {

ReusedStream ReuseStream(const PreviousPackage &previous, std::string_view entryName,
                         ArchiveSource &source, ProofBuffers &buffers, EncryptingOutput &output,
                         const std::function<bool()> &proceed)
{
    ReusedStream result;
    // Only an opened file with nothing read yet is offered, because Prove reads it from its start.
    if (!source.file || source.bytesRead != 0)
        return result;
    const DirectoryEntry *entry = previous.Candidate(
            {entryName, source.expectedSize, source.dosDateTime, source.modificationTime});
    // A kept stream is encrypted for the new entry while the proof decrypts it.
    std::optional<CipherKeys> keys = output.Keys();
    ProvenStream proof;
    if (!entry || !previous.Prove(*entry, *source.file, &proof, &buffers, keys ? &*keys : nullptr))
        return result;
    result.taken = true;
    result.streamSize = proof.streamSize;
    if (proof.kept) {
        const std::vector<std::uint8_t> &kept = buffers.kept;
        // An empty kept stream has nothing to write, so `proceed` is not asked.
        if (kept.empty())
            result.outputOk = true;
        else if (!proceed())
            result.outputOk = false;
        else if (proof.reencrypted)
            result.outputOk = output.PutEncrypted(kept.data(), kept.size(), *keys);
        else
            result.outputOk = output.Put(kept.data(), kept.size());
    } else {
        bool refused = false;
        const bool copied = previous.Copy(
                *entry, proof,
                [&](std::span<const std::uint8_t> bytes) {
                    refused = !proceed() || !output.Put(bytes.data(), bytes.size());
                    return !refused;
                },
                &result.failure);
        result.outputOk = !refused;
        // A refusal by this side is not counted as a broken package.
        result.broken = !copied && !refused;
    }
    // Candidate matched the size to the entry's uncompressed size and Prove read exactly that many
    // bytes, so the expected size is the count read.
    source.bytesRead = source.expectedSize;
    source.crc = proof.crc;
    return result;
}

} // namespace vk
