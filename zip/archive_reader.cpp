/*
 * Opens a ZIP archive, lists its entries and extracts them one at a time. Open finds the end
 * record in the file's tail and checks it describes one directory that fits before it.
 * ReadDirectory then parses every central header, and ReadLocalHeaders checks each local header,
 * places each entry's data and adds the times stored only locally. Refuse records any failure and
 * empties the list. Extract streams one entry: it checks the encryption header, decrypts, inflates
 * raw deflate with zlib, feeds two sinks, and verifies size and CRC-32.
 */
#include "zip/archive_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <numeric>

#include <zlib.h>

#include "platform/path_status.h"
#include "text/printable_name.h"
#include "zip/crc32.h"
#include "zip/little_endian.h"
#include "zip/traditional_cipher.h"

namespace vk {
namespace {

// Record signatures and sizes of the ZIP format (APPNOTE 4.3.7, 4.3.12, 4.3.16).
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kEncryptionHeaderSize = 12;
constexpr std::uint16_t kTimestampId = 0x5455; // extended timestamp extra field ("UT")
// Caps each read and inflate buffer at 64 KiB; smaller entries get buffers only as large as they
// need (see Extract).
constexpr std::size_t kChunk = 64 * 1024;
// The largest central header: 46 bytes and three fields of at most 65535 bytes each. The
// directory is read in pieces of this size, whatever size it claims.
constexpr std::size_t kDirectoryPiece = kCentralSize + 3 * 0xFFFF;

struct Timestamps
{
    // A time the field does not hold stays empty. Stored values are the field's signed 32-bit
    // numbers widened to 64 bits.
    std::optional<std::int64_t> modification, access, creation;
};

// The extended timestamp field among `extra`'s fields: flags, then the times its flags announce,
// as far as the field holds them (the central form announces three and holds one).
Timestamps ReadTimestamps(const std::uint8_t *extra, std::size_t size)
{
    Timestamps times;
    // Every extra field is a 2-byte id, a 2-byte length and then that many bytes. The walk steps
    // from field to field while a whole 4-byte field header still fits.
    for (std::size_t at = 0; at + 4 <= size;) {
        const std::uint16_t id = GetLe16(extra + at);
        const std::size_t length = GetLe16(extra + at + 2);
        // A length that runs past the block stops the walk, and every field after it is ignored.
        if (at + 4 + length > size)
            break;
        // A zero-length timestamp field has no flags byte, so it is skipped like any other field.
        if (id == kTimestampId && length >= 1) {
            const std::uint8_t flags = extra[at + 4];
            std::size_t field = at + 5;
            std::optional<std::int64_t> *slots[] = {&times.modification, &times.access,
                                                    &times.creation};
            for (int bit = 0; bit < 3; ++bit) {
                if (!(flags & (1 << bit)))
                    continue;
                // Example: a 9-byte central field with id 0x5455, length 5 and flags 7 reads the
                // modification time from bytes 5 to 8. For bit 1, `field` is 9 and 9 + 4 passes
                // the field's end at 9, so access and creation stay empty.
                if (field + 4 > at + 4 + length)
                    break;
                *slots[bit] = static_cast<std::int32_t>(GetLe32(extra + field));
                field += 4;
            }
            // Only the first timestamp field with at least a flags byte is read; any later one is
            // ignored.
            break;
        }
        at += 4 + length;
    }
    return times;
}

} // namespace

// The message begins with the printable path and is followed by the problem. The entry list is
// emptied, so a refused archive lists nothing. It always returns false, so callers can return its
// result directly.
bool ArchiveReader::Refuse(std::string problem)
{
    m_Error = PrintableName(m_Path) + " " + std::move(problem);
    m_Entries.clear();
    return false;
}

// Loops because one positional read may return fewer bytes than asked. A zero-byte read with an ok
// status (the file ended early) is reported as EIO, so the caller still gets a nonzero error.
// `error` may be null.
bool ArchiveReader::ReadAt(std::uint64_t offset, void *buffer, std::size_t size, int *error) const
{
    auto *out = static_cast<std::uint8_t *>(buffer);
    while (size > 0) {
        std::size_t n = 0;
        const platform::Status read = m_File->ReadAt(offset, out, size, &n);
        if (!read.ok() || n == 0) {
            if (error)
                *error = read.ok() ? EIO : read.error();
            return false;
        }
        out += n;
        offset += n;
        size -= n;
    }
    return true;
}

bool ArchiveReader::Open(platform::FileSystem &fileSystem, const std::string &path)
{
    m_Path = path;
    m_Entries.clear();
    m_File.reset();
    // The open refuses a FIFO, socket or device without blocking on it.
    platform::Status status = fileSystem.OpenSource(path, &m_File);
    // EINVAL from OpenSource is read as "not a regular file" and refused with its own message.
    // Other open or Info failures report the system's error text directly; the entries were
    // already cleared above.
    if (!status.ok() && status.error() == EINVAL)
        return Refuse("is not a file");
    platform::FileInfo info;
    if (status.ok())
        status = m_File->Info(&info);
    if (!status.ok()) {
        m_File.reset();
        m_Error = "cannot open " + PrintableName(path) + ": " + platform::ErrorText(status.error());
        return false;
    }
    m_FileSize = info.size;
    // 22 bytes is the smallest possible archive: an empty one is a bare end record.
    if (m_FileSize < kEndSize)
        return Refuse("is not a package: too short for a ZIP archive");

    // The end record: our packages have no comment, but any ZIP archive may.
    const std::size_t tail = static_cast<std::size_t>(
            std::min<std::uint64_t>(m_FileSize, kEndSize + kMaxCommentSize));
    std::vector<std::uint8_t> end(tail);
    int error = 0;
    if (!ReadAt(m_FileSize - tail, end.data(), tail, &error))
        return Refuse("cannot be read: " + platform::ErrorText(error));
    // `at` starts one past the last place a 22-byte record fits. The post-decrement makes the
    // first test at tail − 22 and scans back to 0, so the candidate nearest the end is tried
    // first. Its comment length must reach exactly the end of the file, which rejects a signature
    // that turns up by chance inside a comment or data.
    std::size_t at = tail - kEndSize + 1;
    bool found = false;
    while (at-- > 0)
        if (GetLe32(&end[at]) == kEndSignature && at + kEndSize + GetLe16(&end[at + 20]) == tail) {
            found = true;
            break;
        }
    if (!found)
        return Refuse("is not a package: no end-of-central-directory record");
    const std::uint64_t endOffset = m_FileSize - tail + at;
    const std::uint8_t *record = &end[at];
    // Record layout after the signature: offset 4 holds this disk's number, 6 the directory's
    // disk, 8 the entries on this disk, 10 the total entries, 12 the directory size and 16 its
    // offset.
    const std::uint16_t count = GetLe16(record + 10);
    const std::uint32_t directorySize = GetLe32(record + 12);
    const std::uint32_t directoryOffset = GetLe32(record + 16);
    // A single-disk archive has both disk numbers at 0 and as many entries on this disk as in
    // total.
    if (GetLe16(record + 4) != 0 || GetLe16(record + 6) != 0 || GetLe16(record + 8) != count)
        return Refuse("is a split (multi-disk) archive, which no package is");
    // The sum is taken in 64 bits so two 32-bit values near their maximum cannot wrap and pass.
    if (std::uint64_t{directoryOffset} + directorySize > endOffset)
        return Refuse("is damaged: its central directory (" + std::to_string(directorySize)
                      + " bytes at " + std::to_string(directoryOffset)
                      + ") does not fit before the end record");
    // Every central header is at least 46 bytes, so for example 3 entries need 138. A count the
    // size cannot hold is refused before ReadDirectory reserves room for it.
    if (std::uint64_t{count} * kCentralSize > directorySize)
        return Refuse("is damaged: " + std::to_string(count) + " entries cannot fit in a "
                      + std::to_string(directorySize) + "-byte central directory");
    // Local headers are checked only after the whole directory is parsed, because each entry's
    // limit is the next entry's offset in file order.
    return ReadDirectory(directoryOffset, directorySize, count)
            && ReadLocalHeaders(directoryOffset);
}

bool ArchiveReader::ReadDirectory(std::uint64_t offset, std::uint64_t size, std::size_t count)
{
    // At most one largest header, 196651 bytes, is held at a time. Memory stays bounded whatever
    // size the directory claims, and any single header fits in one piece.
    std::vector<std::uint8_t> piece(
            static_cast<std::size_t>(std::min<std::uint64_t>(size, kDirectoryPiece)));
    std::uint64_t pieceStart = 0, pieceEnd = 0; // directory bytes held in `piece`
    // Makes `piece` hold the directory's bytes [from, from + n); false when they pass its end.
    const auto hold = [&](std::uint64_t from, std::size_t n) -> const std::uint8_t * {
        // No request may reach past the directory's claimed end; the caller treats null as a
        // missing or overrunning header.
        if (from + n > size)
            return nullptr;
        // A request inside the held bytes is served from memory. On a miss, a full piece is reread
        // starting at `from`, so the following headers are usually already held. Because a piece
        // is as large as the largest header, `n` always fits in it.
        if (from < pieceStart || from + n > pieceEnd) {
            const std::size_t length =
                    static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - from));
            if (!ReadAt(offset + from, piece.data(), length))
                return nullptr;
            pieceStart = from;
            pieceEnd = from + length;
        }
        return piece.data() + (from - pieceStart);
    };

    m_Entries.reserve(count);
    std::uint64_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string which = "central directory header " + std::to_string(i + 1);
        // The fixed 46 bytes are read first to learn the three variable lengths. Then the whole
        // header is requested, usually from the same piece.
        const std::uint8_t *h = hold(pos, kCentralSize);
        if (!h || GetLe32(h) != kCentralSignature)
            return Refuse("is damaged: " + which + " is missing");
        const std::size_t nameLength = GetLe16(h + 28), extraLength = GetLe16(h + 30),
                          commentLength = GetLe16(h + 32);
        const std::size_t total = kCentralSize + nameLength + extraLength + commentLength;
        h = hold(pos, total);
        if (!h)
            return Refuse("is damaged: " + which + " runs past the directory");
        DirectoryEntry entry;
        entry.versionMadeBy = GetLe16(h + 4);
        entry.flags = GetLe16(h + 8);
        entry.method = GetLe16(h + 10);
        entry.time = GetLe16(h + 12);
        entry.date = GetLe16(h + 14);
        entry.crc = GetLe32(h + 16);
        entry.compressedSize = GetLe32(h + 20);
        entry.uncompressedSize = GetLe32(h + 24);
        entry.internalAttributes = GetLe16(h + 36);
        entry.externalAttributes = GetLe32(h + 38);
        entry.localHeaderOffset = GetLe32(h + 42);
        entry.name.assign(reinterpret_cast<const char *>(h + kCentralSize), nameLength);
        // Only the modification time is taken from the central extra field. ReadLocalHeaders fills
        // in access and creation from the local one.
        entry.modificationTime =
                ReadTimestamps(h + kCentralSize + nameLength, extraLength).modification;
        m_Entries.push_back(std::move(entry));
        pos += total;
    }
    // The headers must fill the directory exactly. For example, an archive with no entries must
    // have a zero-size directory.
    if (pos != size)
        return Refuse("is damaged: its central directory holds " + std::to_string(size - pos)
                      + " bytes after its " + std::to_string(count) + " entries");
    return true;
}

bool ArchiveReader::ReadLocalHeaders(std::uint64_t directoryOffset)
{
    // In file order, every entry's local header and data must end before the next one starts:
    // so the entries' data never share a byte, and reading all of them reads the file once.
    std::vector<std::size_t> order(m_Entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted rather than entries, so m_Entries keeps central directory order. Equal
    // offsets end up next to each other, where the check below catches them.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return m_Entries[a].localHeaderOffset < m_Entries[b].localHeaderOffset;
    });
    std::vector<std::uint8_t> header;
    for (std::size_t k = 0; k < order.size(); ++k) {
        DirectoryEntry &entry = m_Entries[order[k]];
        const std::string name = PrintableName(entry.name);
        // Each entry's limit is the next entry's header, or the directory's start for the last
        // one. Example: headers at 0 and 100 with the directory at 250 give limits of 100 and 250.
        const std::uint64_t next =
                k + 1 < order.size() ? m_Entries[order[k + 1]].localHeaderOffset : directoryOffset;
        if (k + 1 < order.size() && next == entry.localHeaderOffset)
            return Refuse("is damaged: the entries " + name + " and "
                          + PrintableName(m_Entries[order[k + 1]].name)
                          + " share one local header");
        std::array<std::uint8_t, kLocalSize> fixed{};
        // The fixed header must fit before the limit before it is read at all.
        if (entry.localHeaderOffset + kLocalSize > next
            || !ReadAt(entry.localHeaderOffset, fixed.data(), fixed.size())
            || GetLe32(fixed.data()) != kLocalSignature)
            return Refuse("is damaged: no local header of " + name
                          + " where the central directory points");
        const std::size_t nameLength = GetLe16(&fixed[26]), extraLength = GetLe16(&fixed[28]);
        // The local name and extra lengths are used here, since they may differ from the central
        // ones. For an encrypted entry, dataOffset points at the 12-byte encryption header, which
        // compressedSize includes and Extract skips.
        entry.dataOffset = entry.localHeaderOffset + kLocalSize + nameLength + extraLength;
        // The data must end by the limit, which keeps entries from sharing bytes with each other
        // or with the directory.
        if (entry.dataOffset + entry.compressedSize > next)
            return Refuse("is damaged: the data of " + name
                          + (k + 1 < order.size() ? " overlaps the next entry"
                                                  : " overlaps the central directory"));
        header.resize(nameLength + extraLength);
        int error = 0;
        if (!ReadAt(entry.localHeaderOffset + kLocalSize, header.data(), header.size(), &error))
            return Refuse("cannot be read: " + platform::ErrorText(error));
        // The local name must match the central one byte for byte.
        if (std::string_view(reinterpret_cast<const char *>(header.data()), nameLength)
            != entry.name)
            return Refuse("is damaged: the local header of " + name + " names another entry");
        const Timestamps times = ReadTimestamps(header.data() + nameLength, extraLength);
        entry.accessTime = times.access;
        entry.creationTime = times.creation;
    }
    return true;
}

struct ExtractBuffers::Inflater
{
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    bool started = false;

    ~Inflater()
    {
        // inflateEnd runs only after a successful inflateInit2.
        if (started)
            inflateEnd(&stream);
    }

    // Ready for a new raw deflate stream; false when zlib cannot start one.
    bool Begin()
    {
        // When one ExtractBuffers serves many Extract calls, inflateReset reuses zlib's allocated
        // state instead of building it again.
        if (started)
            return inflateReset(&stream) == Z_OK;
        // Negative window bits select raw deflate with no zlib header or trailer, the form ZIP
        // stores, with a 32 KiB window.
        started = inflateInit2(&stream, -15) == Z_OK;
        return started;
    }
};

ExtractBuffers::ExtractBuffers() = default;
ExtractBuffers::~ExtractBuffers() = default;

std::optional<std::string> ArchiveReader::Extract(const DirectoryEntry &entry, const char *password,
                                                  const Sink &sink, const Sink &stored,
                                                  int *readError, CipherKeys *reencrypt,
                                                  ExtractBuffers *buffers) const
{
    int ignored = 0;
    // A null readError still works: errors then go to a local that no one reads.
    int &error = readError ? *readError : ignored;
    error = 0;
    std::uint64_t offset = entry.dataOffset;
    std::uint64_t remaining = entry.compressedSize;
    // Only methods 0 (stored) and 8 (deflated) are handled; any other is reported before any data
    // is read.
    if (entry.method != 0 && entry.method != 8)
        return "unknown compression method " + std::to_string(entry.method);

    CipherKeys keys;
    // Flag bit 0 marks traditional encryption. Its 12-byte header is decrypted with keys derived
    // from the password, and the keys are left advanced past it, so the data decrypts from there
    // on.
    if (entry.flags & 1) {
        if (remaining < kEncryptionHeaderSize)
            return "too short for its encryption header";
        std::array<std::uint8_t, kEncryptionHeaderSize> header{};
        if (!ReadAt(offset, header.data(), header.size(), &error))
            return "cannot read the encryption header";
        InitCipherKeys(keys, password);
        DecryptBytes(keys, header.data(), header.size());
        // With a data descriptor the check byte is the high byte of the time, else of the CRC.
        const std::uint8_t check = (entry.flags & 8) ? static_cast<std::uint8_t>(entry.time >> 8)
                                                     : static_cast<std::uint8_t>(entry.crc >> 24);
        // Only the last header byte is checked, so a wrong password can still pass, and the later
        // CRC-32 check then fails.
        if (header[11] != check)
            return "wrong password: the encryption header's check byte does not match";
        offset += kEncryptionHeaderSize;
        remaining -= kEncryptionHeaderSize;
    }

    ExtractBuffers own;
    // A caller's buffers persist and only grow across calls; otherwise local buffers are used and
    // freed on return.
    ExtractBuffers &b = buffers ? *buffers : own;
    const bool deflated = entry.method == 8;
    if (deflated) {
        if (!b.m_Inflater)
            b.m_Inflater = std::make_unique<ExtractBuffers::Inflater>();
        if (!b.m_Inflater->Begin())
            return "cannot start the inflater";
    }
    // Buffers no larger than the entry needs: most entries of a site are a few kilobytes.
    const std::size_t inSize =
            static_cast<std::size_t>(std::clamp<std::uint64_t>(remaining, 1, kChunk));
    // Clamping to at least 1 keeps both buffers non-empty even for an empty entry. Example: 3000
    // compressed and 10000 uncompressed bytes give buffers of 3000 and 10000.
    const std::size_t outSize =
            static_cast<std::size_t>(std::clamp<std::uint64_t>(entry.uncompressedSize, 1, kChunk));
    // Re-encryption happens only when both the target keys and a stored sink are given; otherwise
    // `reencrypt` is ignored.
    const bool reencrypting = reencrypt && stored;
    // Buffers only ever grow, so reused ones keep their largest size.
    const auto ensure = [](std::vector<std::uint8_t> &buffer, std::size_t size) {
        if (buffer.size() < size)
            buffer.resize(size);
        return buffer.data();
    };
    std::uint8_t *const in = ensure(b.m_In, inSize);
    std::uint8_t *const out = ensure(b.m_Out, outSize);
    std::uint8_t *const reencrypted = reencrypting ? ensure(b.m_Reencrypted, inSize) : nullptr;
    std::uint32_t crc = 0;
    std::uint64_t produced = 0;
    std::optional<std::string> problem;
    // Stored data has no stream that must end, so streamEnded starts true.
    bool streamEnded = !deflated;
    // Hands on at most what the entry declares: a crafted entry cannot make a reader inflate more.
    const auto emit = [&](const std::uint8_t *bytes, std::size_t n) {
        // Example: 100 bytes declared, 90 produced and 30 offered: a problem is recorded and `n`
        // trims to 10, so the sink gets exactly 100 bytes and the loops stop.
        if (n > entry.uncompressedSize - produced) {
            problem = "inflates past the " + std::to_string(entry.uncompressedSize)
                    + " bytes the directory declares";
            n = static_cast<std::size_t>(entry.uncompressedSize - produced);
        }
        crc = Crc32Update(crc, bytes, n);
        produced += n;
        if (n > 0)
            sink({bytes, n});
    };
    // Reads the data in pieces of at most inSize bytes until it is used up or a problem is
    // recorded.
    while (remaining > 0 && !problem) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, inSize));
        if (!ReadAt(offset, in, n, &error)) {
            problem = "cannot read the data";
            break;
        }
        offset += n;
        remaining -= n;
        // With re-encryption, the stored sink gets the still-compressed bytes under the *reencrypt
        // keys instead of the entry's own keys. An encrypted entry is transcrypted in one call; a
        // plain one is encrypted.
        if (reencrypted) {
            if (entry.flags & 1)
                TranscryptBytes(keys, *reencrypt, in, reencrypted, n);
            else
                EncryptBytes(*reencrypt, in, reencrypted, n);
            stored({reencrypted, n});
        } else {
            // Otherwise the bytes are decrypted in place, and the stored sink, if any, gets them
            // plain but still compressed.
            if (entry.flags & 1)
                DecryptBytes(keys, in, n);
            if (stored)
                stored({in, n});
        }
        // Stored entries pass the bytes just read straight to `emit`.
        if (!deflated) {
            emit(in, n);
            continue;
        }
        z_stream &inflater = b.m_Inflater->stream;
        inflater.next_in = in;
        inflater.avail_in = static_cast<uInt>(n);
        // Inflates until this piece of input is consumed, the stream ends or a problem appears.
        // Each pass refills the whole of `out` and emits what was produced.
        while (inflater.avail_in > 0 && !streamEnded && !problem) {
            inflater.next_out = out;
            inflater.avail_out = static_cast<uInt>(outSize);
            const int rc = inflate(&inflater, Z_NO_FLUSH);
            emit(out, outSize - inflater.avail_out);
            if (rc == Z_STREAM_END) {
                streamEnded = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                problem = std::string("the deflate data is damaged (")
                        + (inflater.msg ? inflater.msg : "inflate failed") + ")";
            }
        }
        // Any compressed bytes left after the stream's end, in this piece or still unread, are
        // refused.
        if (streamEnded && (inflater.avail_in > 0 || remaining > 0) && !problem)
            problem = "data follows the end of the deflate stream";
    }
    if (deflated) {
        // Output still held back by the inflater.
        z_stream &inflater = b.m_Inflater->stream;
        // With all input consumed, Z_FINISH drains what the inflater holds. If it returns with
        // output space left and the stream has not ended, the input was cut short.
        while (!problem && !streamEnded) {
            inflater.next_out = out;
            inflater.avail_out = static_cast<uInt>(outSize);
            const int rc = inflate(&inflater, Z_FINISH);
            emit(out, outSize - inflater.avail_out);
            if (rc == Z_STREAM_END)
                streamEnded = true;
            else if (inflater.avail_out != 0 && !problem)
                problem = "the deflate stream does not end";
        }
    }
    if (problem)
        return problem;
    // Catches data that ends short of the declared size; the overlong case was already refused in
    // `emit`.
    if (produced != entry.uncompressedSize)
        return "holds " + std::to_string(produced) + " bytes, the directory says "
                + std::to_string(entry.uncompressedSize);
    // The CRC covers exactly the bytes handed to the sink.
    if (crc != entry.crc)
        return "CRC-32 mismatch";
    return std::nullopt;
}

} // namespace vk
