/*
 * Reads a ZIP package through pread on one descriptor. Open finds the end record, reads the whole
 * central directory into memory and turns each header into a PackageEntry. Extract then reads one
 * entry's data in 64 KiB chunks, decrypting when flag bit 0 is set and inflating raw deflate when
 * the method is 8. It feeds every output piece to the sink while summing its CRC-32 and length.
 * Open must succeed before Entries or Extract is used; Error holds Open's failures only, while
 * Extract returns its own message.
 */
#include "cli/package_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/path_status.h"
#include "zip/crc32.h"
#include "zip/traditional_cipher.h"

namespace vk::cli {
namespace {

// Record signatures and sizes of the ZIP format (APPNOTE 4.3.7, 4.3.12, 4.3.16).
constexpr std::uint32_t kLocalSignature = 0x04034B50;
// Each signature is the little-endian value of the bytes "PK" and two record bytes.
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
// The end record's comment length is a 16-bit field.
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kChunk = 64 * 1024;

// ZIP stores every multi-byte field low byte first: bytes 0x50 0x4B give 0x4B50.
std::uint16_t Le16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Le32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
            | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

PackageReader::~PackageReader()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

// pread leaves the file position alone, and the loop resumes after short reads; a return of 0, the
// end of the file, before `size` bytes counts as failure.
bool PackageReader::ReadAt(std::uint64_t offset, void *buffer, std::size_t size)
{
    auto *out = static_cast<std::uint8_t *>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(m_Fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool PackageReader::Open(const std::string &path)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the S_ISREG check below then
    // rejects it.
    m_Fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st
    {
    };
    if (m_Fd < 0 || ::fstat(m_Fd, &st) != 0) {
        m_Error = "cannot open " + path + ": " + platform::ErrorText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        m_Error = path + " is not a file";
        return false;
    }
    m_FileSize = static_cast<std::uint64_t>(st.st_size);
    if (m_FileSize < kEndSize) {
        m_Error = path + " is not a package: too short for a ZIP archive";
        return false;
    }

    // The end record: our packages have no comment, but any ZIP archive may.
    const std::size_t tail = static_cast<std::size_t>(
            std::min<std::uint64_t>(m_FileSize, kEndSize + kMaxCommentSize));
    std::vector<std::uint8_t> end(tail);
    if (!ReadAt(m_FileSize - tail, end.data(), tail)) {
        m_Error = "cannot read " + path;
        return false;
    }
    // Scans backward from the last place a 22-byte record fits, so for a 22-byte file only at = 0
    // is tested. A candidate counts only if its comment length, at offset 20, makes it end exactly
    // at the end of the file, which skips signature bytes inside a comment.
    std::size_t at = tail - kEndSize + 1;
    bool found = false;
    while (at-- > 0)
        if (Le32(&end[at]) == kEndSignature && at + kEndSize + Le16(&end[at + 20]) == tail) {
            found = true;
            break;
        }
    if (!found) {
        m_Error = path + " is not a package: no end-of-central-directory record";
        return false;
    }
    // Offsets 10, 12 and 16 of the end record hold the total entry count, the directory size and
    // the directory offset.
    const std::uint16_t count = Le16(&end[at + 10]);
    const std::uint32_t directorySize = Le32(&end[at + 12]);
    const std::uint32_t directoryOffset = Le32(&end[at + 16]);
    // The directory must end at or before the end record, whose file offset is m_FileSize - tail +
    // at; the sum is done in 64 bits so that it cannot wrap.
    if (std::uint64_t{directoryOffset} + directorySize > m_FileSize - tail + at) {
        m_Error = path + " is damaged: the central directory lies outside the file";
        return false;
    }
    std::vector<std::uint8_t> directory(directorySize);
    if (!ReadAt(directoryOffset, directory.data(), directory.size())) {
        m_Error = "cannot read the central directory of " + path;
        return false;
    }
    std::size_t pos = 0;
    // The declared count is trusted only as far as each header is found in the bytes read.
    for (std::uint16_t i = 0; i < count; ++i) {
        if (pos + kCentralSize > directory.size() || Le32(&directory[pos]) != kCentralSignature) {
            m_Error = path + " is damaged: central directory header " + std::to_string(i + 1)
                    + " is missing";
            return false;
        }
        const std::uint8_t *h = &directory[pos];
        const std::size_t nameLength = Le16(h + 28), extraLength = Le16(h + 30),
                          commentLength = Le16(h + 32);
        // The name, extra field and comment follow the fixed 46 bytes, and all three must fit in
        // the directory.
        if (pos + kCentralSize + nameLength + extraLength + commentLength > directory.size()) {
            m_Error = path + " is damaged: central directory header " + std::to_string(i + 1)
                    + " runs past the directory";
            return false;
        }
        PackageEntry entry;
        // Central header offsets: 8 flags, 10 method, 12 time, 16 CRC, 20 and 24 the 32-bit sizes,
        // 42 the local header offset; the extra field is stepped over.
        entry.flags = Le16(h + 8);
        entry.method = Le16(h + 10);
        entry.time = Le16(h + 12);
        entry.crc = Le32(h + 16);
        entry.compressedSize = Le32(h + 20);
        entry.uncompressedSize = Le32(h + 24);
        entry.localHeaderOffset = Le32(h + 42);
        entry.name.assign(reinterpret_cast<const char *>(h + kCentralSize), nameLength);
        m_Entries.push_back(std::move(entry));
        pos += kCentralSize + nameLength + extraLength + commentLength;
    }
    return true;
}

// Each call reads from the shared descriptor with pread alone, so entries can be extracted in any
// order.
std::optional<std::string> PackageReader::Extract(const PackageEntry &entry, const char *password,
                                                  const Sink &sink)
{
    std::array<std::uint8_t, kLocalSize> local{};
    // A short read or a wrong signature both mean the directory points at something that is not a
    // local header.
    if (!ReadAt(entry.localHeaderOffset, local.data(), local.size())
        || Le32(local.data()) != kLocalSignature)
        return "no local header where the central directory points";
    // Data starts after the local header's own name and extra lengths (offsets 26 and 28), which
    // need not equal the central directory's.
    std::uint64_t offset =
            entry.localHeaderOffset + kLocalSize + Le16(&local[26]) + Le16(&local[28]);
    std::uint64_t remaining = entry.compressedSize;
    if (offset + remaining > m_FileSize)
        return "the data runs past the end of the file";
    // 0 is stored and 8 is deflate; no other method is decoded.
    if (entry.method != 0 && entry.method != 8)
        return "unknown compression method " + std::to_string(entry.method);

    CipherKeys keys;
    // Flag bit 0 means encrypted: a 12-byte header precedes the data and counts in the compressed
    // size.
    if (entry.flags & 1) {
        if (remaining < 12)
            return "too short for its encryption header";
        std::array<std::uint8_t, 12> header{};
        if (!ReadAt(offset, header.data(), header.size()))
            return "cannot read the encryption header";
        InitCipherKeys(keys, password);
        DecryptBytes(keys, header.data(), header.size());
        // With a data descriptor the check byte is the high byte of the time, else of the CRC.
        const std::uint8_t check = (entry.flags & 8) ? static_cast<std::uint8_t>(entry.time >> 8)
                                                     : static_cast<std::uint8_t>(entry.crc >> 24);
        // The check is one byte, so a wrong password is caught here before any data is read, all
        // but about 1 time in 256.
        if (header[11] != check)
            return "wrong password: the encryption header's check byte does not match";
        // From here `remaining` counts only the encrypted payload.
        offset += 12;
        remaining -= 12;
    }

    z_stream inflater{};
    const bool deflated = entry.method == 8;
    // -15 window bits selects raw deflate with a 32 KiB window, since ZIP data carries no zlib
    // header.
    if (deflated && inflateInit2(&inflater, -15) != Z_OK)
        return "cannot start the inflater";
    std::vector<std::uint8_t> in(kChunk), out(kChunk);
    std::uint32_t crc = 0;
    std::uint64_t produced = 0;
    std::optional<std::string> problem;
    // Stored data has no stream end to wait for, so it counts as ended from the start.
    bool streamEnded = !deflated;
    // CRC and length are taken over exactly what the sink receives.
    const auto emit = [&](const std::uint8_t *bytes, std::size_t n) {
        crc = Crc32Update(crc, bytes, n);
        produced += n;
        sink({bytes, n});
    };
    while (remaining > 0 && !problem) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunk));
        if (!ReadAt(offset, in.data(), n)) {
            problem = "cannot read the data";
            break;
        }
        offset += n;
        remaining -= n;
        // `keys` carries the cipher state from chunk to chunk, so the chunks must be decrypted in
        // file order.
        if (entry.flags & 1)
            DecryptBytes(keys, in.data(), n);
        if (!deflated) {
            emit(in.data(), n);
            continue;
        }
        inflater.next_in = in.data();
        inflater.avail_in = static_cast<uInt>(n);
        // Drains this chunk's input in steps of one output buffer, passing each step's output on
        // at once.
        while (inflater.avail_in > 0 && !streamEnded) {
            inflater.next_out = out.data();
            inflater.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&inflater, Z_NO_FLUSH);
            emit(out.data(), out.size() - inflater.avail_out);
            if (rc == Z_STREAM_END) {
                streamEnded = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                problem = std::string("the deflate data is damaged (")
                        + (inflater.msg ? inflater.msg : "inflate failed") + ")";
                break;
            }
        }
        // Compressed bytes left after the stream end make the entry unsound, whether in this chunk
        // or still unread.
        if (streamEnded && (inflater.avail_in > 0 || remaining > 0) && !problem)
            problem = "data follows the end of the deflate stream";
    }
    if (deflated) {
        // Output still held back by the inflater.
        while (!problem && !streamEnded) {
            inflater.next_out = out.data();
            inflater.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&inflater, Z_FINISH);
            emit(out.data(), out.size() - inflater.avail_out);
            if (rc == Z_STREAM_END)
                streamEnded = true;
            else if (inflater.avail_out != 0)
                problem = "the deflate stream does not end";
        }
        // Runs whenever inflateInit2 succeeded, including after a problem.
        inflateEnd(&inflater);
    }
    if (problem)
        return problem;
    // The size is checked before the CRC, so a truncated entry reports its byte count rather than
    // a bare mismatch.
    if (produced != entry.uncompressedSize)
        return "holds " + std::to_string(produced) + " bytes, the directory says "
                + std::to_string(entry.uncompressedSize);
    if (crc != entry.crc)
        return "CRC-32 mismatch";
    return std::nullopt;
}

} // namespace vk::cli
