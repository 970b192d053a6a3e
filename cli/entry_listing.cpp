/*
 * Turns one central directory entry into what the listings show: a method name, the DOS date and
 * time as text, and every field as members of a JSON object that the caller opens and closes.
 */
#include "cli/entry_listing.h"

#include <cstdio>

namespace vk::cli {

std::string MethodName(std::uint16_t method)
{
    // Only codes 8 and 0 get a name; any other code keeps its number, so an unusual method still
    // shows which one it was.
    if (method == 8)
        return "deflated";
    if (method == 0)
        return "stored";
    return "method " + std::to_string(method);
}

std::string DosDateTimeText(std::uint16_t date, std::uint16_t time)
{
    char text[32];
    // Unpacks the DOS bit fields: the year counts from 1980 in the top seven bits, with month and
    // day below it; the time holds hours, minutes and two-second units. A time of 13<<11 | 5<<5 |
    // 7 gives 13:05:14.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", 1980 + (date >> 9),
                  (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F,
                  (time & 0x1F) * 2);
    return text;
}

void WriteEntryMembers(JsonWriter &json, const DirectoryEntry &entry)
{
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(entry.crc));
    json.Key("name");
    json.String(entry.name);
    // A name that is not UTF-8 is also written as bytes, so the exact name is always recoverable.
    if (!JsonWriter::IsUtf8(entry.name)) {
        json.Key("name_hex");
        json.Hex(entry.name);
    }
    json.Key("method");
    json.String(MethodName(entry.method));
    json.Key("method_code");
    json.Number(entry.method);
    json.Key("flags");
    json.Number(entry.flags);
    json.Key("encrypted");
    json.Bool(entry.flags & 1);
    json.Key("compressed_size");
    json.Number(entry.compressedSize);
    json.Key("size");
    json.Number(entry.uncompressedSize);
    json.Key("crc32");
    json.String(crc);
    json.Key("dos_time");
    json.String(DosDateTimeText(entry.date, entry.time));
    const std::pair<const char *, const std::optional<std::int64_t> &> times[] = {
            {"modification_time", entry.modificationTime},
            {"access_time", entry.accessTime},
            {"creation_time", entry.creationTime},
    };
    for (const auto &[key, value] : times) {
        json.Key(key);
        if (value)
            json.Signed(*value);
        else
            json.Null();
    }
    json.Key("external_attributes");
    json.Number(entry.externalAttributes);
    json.Key("internal_attributes");
    json.Number(entry.internalAttributes);
    json.Key("version_made_by");
    json.Number(entry.versionMadeBy);
    json.Key("local_header_offset");
    json.Number(entry.localHeaderOffset);
}

} // namespace vk::cli
