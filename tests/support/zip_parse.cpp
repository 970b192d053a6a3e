/*
 * Reads an archive from its end record back: the end record places the central directory, each
 * central header gives its local header's offset, and a flagged entry must have a signed
 * descriptor right after its data. All reads go through Fits or the bounds-checked Le16 and Le32.
 * ExtractEntry then decrypts, inflates with zlib and checks size and CRC against the central
 * header.
 */
#include "zip_parse.h"

#include <fstream>
#include <iterator>
#include <utility>

#include <zlib.h>

#include "zip/crc32.h"
#include "zip/little_endian.h"
#include "zip/traditional_cipher.h"

namespace vk::test {
namespace {

bool Fits(const Bytes &b, std::size_t at, std::size_t n)
{
    // Written without at + n so that a large n cannot wrap around; for example size 10, at 8, n 4
    // fails since 4 > 2.
    return at <= b.size() && n <= b.size() - at;
}

bool HasSignature(const Bytes &b, std::size_t at, std::uint8_t third, std::uint8_t fourth)
{
    // After 'P','K' the two bytes name the record, as the callers use them: 3,4 local, 1,2
    // central, 5,6 end record, 7,8 data descriptor.
    return Fits(b, at, 4) && b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == third
            && b[at + 3] == fourth;
}

// The fields both headers carry in the same order, from the version needed to extract up to the
// extra field length, read from `at`. Returns the name and extra field lengths.
std::pair<std::size_t, std::size_t> ReadSharedFields(const Bytes &b, std::size_t at,
                                                     SharedHeaderFields &h)
{
    // Offsets count from the first shared field, which callers pass after the signature, and for a
    // central header after the version made by too.
    h.versionNeeded = Le16(b, at);
    h.flags = Le16(b, at + 2);
    h.method = Le16(b, at + 4);
    h.time = Le16(b, at + 6);
    h.date = Le16(b, at + 8);
    h.crc = Le32(b, at + 10);
    h.compressedSize = Le32(b, at + 14);
    h.uncompressedSize = Le32(b, at + 18);
    return {Le16(b, at + 22), Le16(b, at + 24)};
}

bool ParseLocal(const Bytes &b, std::size_t at, LocalHeader &h, std::string &error)
{
    if (!HasSignature(b, at, 3, 4) || !Fits(b, at, 30)) {
        error = "no local header at " + std::to_string(at);
        return false;
    }
    h.offset = at;
    const auto [nameLength, extraLength] = ReadSharedFields(b, at + 4, h);
    if (!Fits(b, at + 30, nameLength + extraLength)) {
        error = "local header at " + std::to_string(at) + " runs past the end";
        return false;
    }
    h.name.assign(b.begin() + at + 30, b.begin() + at + 30 + nameLength);
    h.extra.assign(b.begin() + at + 30 + nameLength,
                   b.begin() + at + 30 + nameLength + extraLength);
    // A header at 0 with a 9-byte name and no extra field puts the data at 39.
    h.dataOffset = at + 30 + nameLength + extraLength;
    return true;
}

bool ParseCentral(const Bytes &b, std::size_t at, CentralHeader &h, std::string &error)
{
    if (!HasSignature(b, at, 1, 2) || !Fits(b, at, 46)) {
        error = "no central header at " + std::to_string(at);
        return false;
    }
    h.offset = at;
    h.versionMadeBy = Le16(b, at + 4);
    const auto [nameLength, extraLength] = ReadSharedFields(b, at + 6, h);
    h.commentLength = Le16(b, at + 32);
    h.diskStart = Le16(b, at + 34);
    h.internalAttributes = Le16(b, at + 36);
    h.externalAttributes = Le32(b, at + 38);
    h.localHeaderOffset = Le32(b, at + 42);
    // The comment is counted in the bound though not kept, since ParseArchive steps over it to
    // reach the next header.
    if (!Fits(b, at + 46, nameLength + extraLength + h.commentLength)) {
        error = "central header at " + std::to_string(at) + " runs past the end";
        return false;
    }
    h.name.assign(b.begin() + at + 46, b.begin() + at + 46 + nameLength);
    h.extra.assign(b.begin() + at + 46 + nameLength,
                   b.begin() + at + 46 + nameLength + extraLength);
    return true;
}

} // namespace

std::uint16_t Le16(const Bytes &b, std::size_t at)
{
    (void)b.at(at + 1); // throws past the end, as a parser of damaged bytes must expect
    return GetLe16(&b[at]);
}

std::uint32_t Le32(const Bytes &b, std::size_t at)
{
    (void)b.at(at + 3);
    return GetLe32(&b[at]);
}

bool ParseArchive(const Bytes &b, ParsedArchive &archive, std::string &error)
{
    // Reset first so nothing from an earlier parse survives; on failure the entries parsed so far
    // remain.
    archive = {};
    // An archive comment would move the end record off the last 22 bytes, so such archives are
    // rejected.
    if (b.size() < 22 || !HasSignature(b, b.size() - 22, 5, 6)) {
        error = "no end record in the last 22 bytes";
        return false;
    }
    EndRecord &e = archive.end;
    e.offset = b.size() - 22;
    e.disk = Le16(b, e.offset + 4);
    e.directoryDisk = Le16(b, e.offset + 6);
    e.entriesOnDisk = Le16(b, e.offset + 8);
    e.totalEntries = Le16(b, e.offset + 10);
    e.directorySize = Le32(b, e.offset + 12);
    e.directoryOffset = Le32(b, e.offset + 16);
    e.commentLength = Le16(b, e.offset + 20);
    // Summed in 64 bits so two 32-bit fields cannot wrap; the directory must fill the gap up to
    // the end record exactly.
    if (static_cast<std::uint64_t>(e.directoryOffset) + e.directorySize != e.offset) {
        error = "central directory does not end where the end record starts";
        return false;
    }
    std::size_t at = e.directoryOffset;
    for (unsigned i = 0; i < e.totalEntries; ++i) {
        ParsedEntry entry;
        if (!ParseCentral(b, at, entry.central, error))
            return false;
        at += 46 + entry.central.name.size() + entry.central.extra.size()
                + entry.central.commentLength;
        if (!ParseLocal(b, entry.central.localHeaderOffset, entry.local, error))
            return false;
        entry.hasDescriptor = (entry.local.flags & 0x0008) != 0;
        if (entry.hasDescriptor) {
            // The flag comes from the local header; the descriptor must start right after the
            // data, at the central header's compressed size, and hold a signature and 16 bytes.
            const std::size_t d = entry.local.dataOffset + entry.central.compressedSize;
            if (!HasSignature(b, d, 7, 8) || !Fits(b, d, 16)) {
                error = "no data descriptor after " + entry.central.name;
                return false;
            }
            entry.descriptor = {d, Le32(b, d + 4), Le32(b, d + 8), Le32(b, d + 12)};
        }
        archive.entries.push_back(std::move(entry));
    }
    // Leftover bytes between the last entry and the end record fail here.
    if (at != e.offset) {
        error = "central directory holds more than its entries";
        return false;
    }
    return true;
}

Bytes RawData(const Bytes &bytes, const ParsedEntry &entry)
{
    const std::size_t from = entry.local.dataOffset;
    const std::size_t n = entry.central.compressedSize;
    // Out-of-range data gives an empty result, which callers tell apart from a zero-size entry by
    // comparing with compressedSize.
    if (!Fits(bytes, from, n))
        return {};
    return Bytes(bytes.begin() + from, bytes.begin() + from + n);
}

bool InflateRaw(const Bytes &stream, Bytes &out)
{
    out.clear();
    z_stream z{};
    // Window bits of -15 read a raw deflate stream, with no zlib header or trailer.
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    Bytes chunk(65536);
    z.next_in = const_cast<Bytef *>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (rc == Z_OK);
    // Success needs the stream's end and all input used: bytes after the end, or input that runs
    // out before it, both fail.
    const bool ok = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return ok;
}

bool ExtractEntry(const Bytes &bytes, const ParsedEntry &entry, const char *password,
                  Bytes &content, std::string &error, std::uint8_t *checkByte)
{
    Bytes data = RawData(bytes, entry);
    if (data.size() != entry.central.compressedSize) {
        error = "data of " + entry.central.name + " runs past the end";
        return false;
    }
    // Bit 0 marks encryption; the 12-byte header is decrypted in the same pass as the data, then
    // dropped, so a stored 5-byte encrypted entry has a compressedSize of 17.
    if (entry.central.flags & 0x0001) {
        if (data.size() < 12) {
            error = "encrypted entry shorter than its encryption header";
            return false;
        }
        CipherKeys keys;
        InitCipherKeys(keys, password);
        DecryptBytes(keys, data.data(), data.size());
        if (checkByte)
            *checkByte = data[11];
        data.erase(data.begin(), data.begin() + 12);
    }
    if (entry.central.method == 8) {
        if (!InflateRaw(data, content)) {
            error = "deflate stream of " + entry.central.name + " is damaged";
            return false;
        }
    } else if (entry.central.method == 0) {
        content = std::move(data);
    } else {
        error = "unknown method";
        return false;
    }
    if (content.size() != entry.central.uncompressedSize
        || Crc32Update(0, content.data(), content.size()) != entry.central.crc) {
        error = "size or CRC of " + entry.central.name + " does not match";
        return false;
    }
    return true;
}

Bytes ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vk::test
