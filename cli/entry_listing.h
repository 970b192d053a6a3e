// An entry's central directory fields as the listings show them, in text and in JSON.
#pragma once

#include <string>

#include "cli/json_writer.h"
#include "zip/archive_reader.h"

namespace vk::cli {

// "deflated", "stored" or "method N".
[[nodiscard]] std::string MethodName(std::uint16_t method);

// The DOS date and time as "YYYY-MM-DDTHH:MM:SS" (no zone: the writer stores UTC fields).
[[nodiscard]] std::string DosDateTimeText(std::uint16_t date, std::uint16_t time);

// The entry's fields as members of the JSON object being written: the name as text and, when it
// is not UTF-8, as bytes ("name_hex"); method, sizes, CRC-32, times, attributes and offsets.
void WriteEntryMembers(JsonWriter &json, const DirectoryEntry &entry);

} // namespace vk::cli
