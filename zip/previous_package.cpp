#include "zip/previous_package.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "zip/archive_entry.h"
#include "zip/crc32.h"

namespace vk {
namespace {

constexpr std::uint16_t kPackageFlags = kFlagEncrypted | kFlagDataDescriptor;

// Reads exactly `size` bytes of `file` at `offset`; false when it fails or the file ends first.
bool ReadExactly(platform::ReadableFile &file, std::uint64_t offset, std::uint8_t *buffer,
                 std::size_t size)
{
    while (size > 0) {
        std::size_t n = 0;
        if (!file.ReadAt(offset, buffer, size, &n).ok() || n == 0)
            return false;
        buffer += n;
        offset += n;
        size -= n;
    }
    return true;
}

} // namespace

bool PreviousPackage::Open(platform::FileSystem &fileSystem, const std::string &path,
                           const char *password)
{
    m_ByName.clear();
    m_Password = password ? password : "";
    if (m_Password.empty() || !m_Reader.Open(fileSystem, path))
        return false;
    const std::vector<DirectoryEntry> &entries = m_Reader.Entries();
    for (const DirectoryEntry &entry : entries)
        if (entry.versionMadeBy != kVersionMadeBy || entry.flags != kPackageFlags) {
            m_ByName.clear();
            return false;
        }
    constexpr std::size_t kTwice = static_cast<std::size_t>(-1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].method != kMethodDeflated)
            continue;
        // A name recorded twice is ambiguous: neither entry is taken.
        const auto [at, added] = m_ByName.try_emplace(entries[i].name, i);
        if (!added)
            at->second = kTwice;
    }
    std::erase_if(m_ByName, [](const auto &item) { return item.second == kTwice; });
    return !m_ByName.empty();
}

const DirectoryEntry *PreviousPackage::Candidate(const CurrentFile &file) const
{
    const auto found = m_ByName.find(file.entryName);
    if (found == m_ByName.end())
        return nullptr;
    const DirectoryEntry &entry = m_Reader.Entries()[found->second];
    // The extended timestamp holds the low 32 bits of the time, read back as signed.
    const bool sameTime = entry.modificationTime
            && *entry.modificationTime == static_cast<std::int32_t>(file.modificationTime)
            && (std::uint32_t{entry.date} << 16 | entry.time) == file.dosDateTime;
    if (!sameTime || entry.uncompressedSize != file.size)
        return nullptr;
    return &entry;
}

bool PreviousPackage::Prove(const DirectoryEntry &entry, platform::ReadableFile &current,
                            ProvenStream *proof, ProofBuffers *buffers, CipherKeys *reencrypt) const
{
    std::vector<std::uint8_t> *const kept = &buffers->kept;
    std::vector<std::uint8_t> &file = buffers->file;
    *proof = {};
    kept->clear();
    if (entry.method != kMethodDeflated || entry.compressedSize < kEncryptionHeaderSize)
        return false;
    std::uint64_t position = 0;
    bool same = true;
    const bool keep = entry.compressedSize - kEncryptionHeaderSize <= kKeepLimit;
    if (keep)
        kept->reserve(static_cast<std::size_t>(entry.compressedSize - kEncryptionHeaderSize));
    const auto content = [&](std::span<const std::uint8_t> bytes) {
        if (!same)
            return;
        if (file.size() < bytes.size())
            file.resize(bytes.size());
        same = ReadExactly(current, position, file.data(), bytes.size())
                && std::memcmp(file.data(), bytes.data(), bytes.size()) == 0;
        position += bytes.size();
    };
    const auto stream = [&](std::span<const std::uint8_t> bytes) {
        proof->streamSize += bytes.size();
        if (keep)
            kept->insert(kept->end(), bytes.begin(), bytes.end());
        else // read again by Copy, which must know the bytes proven here
            proof->streamCrc = Crc32Update(proof->streamCrc, bytes.data(), bytes.size());
    };
    // The reader checks the check byte, the exact end of the stream, and the content's size and
    // CRC-32 against the recorded ones; the content equals the file's, so the file's CRC-32 is
    // the recorded one.
    std::optional<CipherKeys> keys;
    if (keep && reencrypt)
        keys = *reencrypt;
    if (m_Reader.Extract(entry, m_Password.c_str(), content, stream, nullptr,
                         keys ? &*keys : nullptr, &buffers->extract)
        || !same || position != entry.uncompressedSize)
        return false;
    // A file that has grown since its size was taken is not the file the entry recorded.
    std::uint8_t probe = 0;
    std::size_t more = 0;
    if (!current.ReadAt(position, &probe, 1, &more).ok() || more != 0)
        return false;
    proof->crc = entry.crc;
    proof->kept = keep;
    if (keys) {
        *reencrypt = *keys;
        proof->reencrypted = true;
    }
    m_Proven.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool PreviousPackage::Copy(const DirectoryEntry &entry, const ProvenStream &proof, const Put &put,
                           platform::Status *failure) const
{
    bool taken = true;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    const auto stream = [&](std::span<const std::uint8_t> bytes) {
        crc = Crc32Update(crc, bytes.data(), bytes.size());
        size += bytes.size();
        if (taken)
            taken = put(bytes);
    };
    int readError = 0;
    const bool sound = !m_Reader.Extract(
            entry, m_Password.c_str(), [](auto) {}, stream, &readError);
    if (failure)
        *failure = readError
                ? platform::Status::Failure(platform::Operation::Read, readError, m_Reader.Path())
                : platform::Status::Ok();
    return taken && sound && crc == proof.streamCrc && size == proof.streamSize;
}

} // namespace vk
