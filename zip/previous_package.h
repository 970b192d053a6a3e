// The package a rebuild replaces, read for deflate streams it can hand on instead of compressing a
// file again. A stream is handed on only once proven: decrypted with its old encryption header
// and inflated, it must end exactly at the end of its data and give, byte for byte, the file's
// current content. Anything less (a damaged, truncated or foreign package, another password, a
// file edited behind an unchanged date) only means compressing afresh.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "zip/archive_reader.h"

namespace vk {

// What a file looks like now, as its new entry will record it.
struct CurrentFile
{
    std::string_view entryName; // '/' separated, as the archive stores it
    std::uint64_t size = 0;
    std::uint32_t dosDateTime = 0; // date << 16 | time
    std::int64_t modificationTime = 0; // seconds since 1970
};

// A proven stream: the deflate data (decrypted) of an old entry whose content is the file's.
struct ProvenStream
{
    std::uint32_t crc = 0; // of the content, which is the file's
    std::uint64_t streamSize = 0; // deflate bytes, without the encryption header
    std::uint32_t streamCrc = 0; // of the deflate bytes when not kept, to know them again
    bool kept = false; // the stream is in the caller's buffer
    bool reencrypted = false; // ... encrypted under the keys the caller gave, now past it
};

// What Prove works in. A caller that proves many entries on one thread keeps one, so that its
// memory is allocated once.
struct ProofBuffers
{
    std::vector<std::uint8_t> kept; // the proven stream, when short enough to keep
    std::vector<std::uint8_t> file; // the file's bytes, compared with the content
    ExtractBuffers extract;
};

class PreviousPackage
{
public:
    // Streams of at most this many bytes are kept in memory by Prove and handed on from there;
    // longer ones are read from the package a second time.
    static constexpr std::size_t kKeepLimit = 1u << 20;

    PreviousPackage() = default;
    PreviousPackage(const PreviousPackage &) = delete;
    PreviousPackage &operator=(const PreviousPackage &) = delete;

    // Opens the package at `path` through `fileSystem` (which must outlive this object) and
    // indexes its deflated entries by name. False when there is nothing to take from it: missing,
    // unreadable, damaged, or not a package of ours (every entry encrypted with a data
    // descriptor, made by our writer). The file is held open, so it can be read on after a new
    // package has taken its name.
    bool Open(platform::FileSystem &fileSystem, const std::string &path, const char *password);

    [[nodiscard]] bool IsOpen() const noexcept { return !m_ByName.empty(); }
    // How many streams Prove has found sound so far.
    [[nodiscard]] std::size_t ProvenCount() const noexcept
    {
        return m_Proven.load(std::memory_order_relaxed);
    }

    // The deflated entry that recorded `file` as it is now (name, size, DOS date and time, and
    // the extended timestamp's modification time), or null. A name recorded twice gives null.
    [[nodiscard]] const DirectoryEntry *Candidate(const CurrentFile &file) const;

    // Decrypts and inflates `entry`, reading the file's current content through `current` (from
    // its start, with positional reads that leave its sequential position alone), and compares
    // the two. True when the stream ends exactly at its data's end, the content equals the file
    // byte for byte (`entry.uncompressedSize` bytes, and the file has no more) and its CRC-32 is
    // the recorded one. Then `*proof` describes the stream and, when it is at most kKeepLimit
    // bytes, `buffers->kept` holds it. With `reencrypt` (the keys of the new entry, past its
    // encryption header) a kept stream is held encrypted under them, done in the pass that decrypts
    // it, and the keys are advanced past it; they are left alone when Prove fails or the stream is
    // too long to keep. Safe on several threads at once, each with its own buffers.
    [[nodiscard]] bool Prove(const DirectoryEntry &entry, platform::ReadableFile &current,
                             ProvenStream *proof, ProofBuffers *buffers,
                             CipherKeys *reencrypt = nullptr) const;

    // Reads the proven stream of `entry` again and hands it to `put` piece by piece, stopping
    // when `put` returns false. True when every piece was taken and the bytes are the ones
    // `proof` describes; false also when a read failed (`*failure` says which, with its errno)
    // or the package changed since the proof (`*failure` stays Ok). A caller that has passed
    // pieces on must then fail the entry.
    using Put = std::function<bool(std::span<const std::uint8_t>)>;
    [[nodiscard]] bool Copy(const DirectoryEntry &entry, const ProvenStream &proof, const Put &put,
                            platform::Status *failure = nullptr) const;

private:
    ArchiveReader m_Reader;
    std::string m_Password;
    std::unordered_map<std::string_view, std::size_t> m_ByName; // into m_Reader.Entries()
    mutable std::atomic<std::size_t> m_Proven{0};
};

} // namespace vk
