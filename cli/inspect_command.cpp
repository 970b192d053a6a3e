/*
 * Checks and describes one package. Every entry is extracted with the archive password and its
 * problems are gathered. When the first entry carries the index record's name, its bytes are
 * collected and decoded. Output is either a text table or JSON, with one entry object per line
 * between the header from BeginPackageJson and the closing index, problems and ok members. Each
 * problem also goes to standard error as its own line, and any problem makes the result 1.
 */
#include "cli/inspect_command.h"

#include <cstdio>
#include <vector>

#include "cli/console.h"
#include "cli/entry_listing.h"
#include "cli/json_writer.h"
#include "cli/package_listing.h"
#include "packager/content_index.h"
#include "packager/content_maker.h"
#include "text/printable_name.h"
#include "zip/archive_reader.h"

namespace vk::cli {
namespace {

const char *StatusName(std::int32_t status)
{
    switch (status) {
    case kDateValid:
        return "valid";
    case kDateInvalid:
        return "invalid";
    case kDateNull:
        return "null";
    default:
        return "unknown";
    }
}

std::string DescribeExpiry(const DateValue &expiry)
{
    char text[96];
    // An expiry value of 0.0 means the package never expires; its status is shown all the same.
    if (expiry.value == 0.0) {
        std::snprintf(text, sizeof text, "never (status %d, %s)", expiry.status,
                      StatusName(expiry.status));
        return text;
    }
    const auto civil = CivilFromOleDate(expiry.value);
    // A value that converts to no calendar date is printed raw, to six significant digits, rather
    // than dropped.
    if (!civil) {
        std::snprintf(text, sizeof text, "%.6g, not a date (status %d, %s)", expiry.value,
                      expiry.status, StatusName(expiry.status));
        return text;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d local time (status %d, %s)",
                  civil->year, civil->month, civil->day, civil->hour, civil->minute, civil->second,
                  expiry.status, StatusName(expiry.status));
    return text;
}

// The index record's own problems; empty when it is sound.
std::vector<std::string> IndexProblems(const DecodedContentIndex &index)
{
    std::vector<std::string> problems;
    // Only flag value 1 counts as token protection. A viewer password alongside it is reported,
    // and so is a flag that is neither 0 nor 1.
    if (index.tokenProtected == 1 && !index.viewerPassword.empty())
        problems.emplace_back("a token-protected index record holds a viewer password");
    if (index.tokenProtected != 0 && index.tokenProtected != 1)
        problems.emplace_back("the index record's token flag is neither 0 nor 1");
    return problems;
}

void PrintIndex(const DecodedContentIndex &index, std::size_t size)
{
    std::printf("index record: %zu bytes\n", size);
    std::printf("  expires:    %s\n", DescribeExpiry(index.expiry).c_str());
    if (index.tokenProtected == 1)
        std::printf("  protection: token (viewing needs a certificate)\n");
    else if (index.tokenProtected != 0)
        std::printf("  protection: unknown flag %d\n", index.tokenProtected);
    else if (index.viewerPassword.empty())
        std::printf("  protection: password; no viewer password set\n");
    else
        std::printf("  protection: password; viewer password set, %zu bytes\n",
                    index.viewerPassword.size());
}

void WriteIndexJson(JsonWriter &json, const DecodedContentIndex &index, std::size_t size)
{
    json.BeginObject();
    json.Key("size");
    json.Number(size);
    json.Key("expires");
    // Any value other than 0.0 counts as an expiry, even when it converts to no date and
    // expiry_local_time is null.
    json.Bool(index.expiry.value != 0.0);
    json.Key("expiry_date_value");
    json.Double(index.expiry.value);
    json.Key("expiry_status");
    json.Signed(index.expiry.status);
    json.Key("expiry_local_time");
    const auto civil =
            index.expiry.value != 0.0 ? CivilFromOleDate(index.expiry.value) : std::nullopt;
    if (civil) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", civil->year, civil->month,
                      civil->day, civil->hour, civil->minute, civil->second);
        json.String(text);
    } else {
        json.Null();
    }
    json.Key("token_protected");
    json.Signed(index.tokenProtected);
    // Never the password itself: only whether there is one, and its length.
    json.Key("viewer_password_bytes");
    json.Number(index.viewerPassword.size());
    json.EndObject();
}

} // namespace

int RunInspect(const std::string &path, bool asJson)
{
    ArchiveReader reader;
    if (!OpenPackage(reader, path))
        return 1;
    const auto &entries = reader.Entries();
    JsonWriter json(stdout);
    if (asJson) {
        BeginPackageJson(json, path, reader);
    } else {
        std::printf("%s: %zu entries, %llu bytes\n", PrintableName(path).c_str(), entries.size(),
                    static_cast<unsigned long long>(reader.FileSize()));
        std::printf("%-8s %12s %12s  %s\n", "method", "size", "packed", "name");
    }

    std::vector<std::string> problems;
    std::vector<std::uint8_t> index;
    // This stays true only while the first entry is named as the index record and has extracted
    // without a problem; it gates decoding below.
    bool indexSound = !entries.empty() && entries[0].name == kContentIndexName;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DirectoryEntry &entry = entries[i];
        const bool isIndex = i == 0 && indexSound;
        const auto problem = reader.Extract(entry, kArchivePassword, [&](auto bytes) {
            // Bytes are gathered only until more than the largest valid record is held. A huge
            // entry is therefore not buffered, yet an oversized one still reaches the decoder and
            // fails there.
            if (isIndex && index.size() <= kContentIndexHeadSize + kMaxViewerPasswordBytes)
                index.insert(index.end(), bytes.begin(), bytes.end());
        });
        const std::string name = PrintableName(entry.name);
        if (problem) {
            problems.push_back(name + ": " + *problem);
            if (isIndex)
                indexSound = false;
        }
        // An entry without the encryption bit is a problem even when it extracted cleanly.
        if (!(entry.flags & 1))
            problems.push_back(name + ": not encrypted");
        if (asJson) {
            json.BeginObject();
            WriteEntryMembers(json, entry);
            json.Key("problem");
            if (problem)
                json.String(*problem);
            else
                json.Null();
            json.EndObject();
            // The newline after each entry object puts one entry on each line of the JSON output.
            std::fputc('\n', stdout);
        } else {
            std::printf("%-8s %12llu %12llu  %s%s\n", MethodName(entry.method).c_str(),
                        static_cast<unsigned long long>(entry.uncompressedSize),
                        static_cast<unsigned long long>(entry.compressedSize), name.c_str(),
                        problem ? "  FAILED" : "");
        }
    }

    std::optional<DecodedContentIndex> decoded;
    // The name is tested again here, not through indexSound. A missing index record thus gets its
    // own message, while a failed extraction reports only its extraction problem.
    if (entries.empty() || entries[0].name != kContentIndexName) {
        problems.push_back(std::string("the first entry is not the index record ")
                           + kContentIndexName);
    } else if (indexSound) {
        decoded = DecodeContentIndex(index);
        if (!decoded) {
            problems.push_back("the index record is " + std::to_string(index.size())
                               + " bytes; it must hold 16 to 128");
        } else {
            for (std::string &problem : IndexProblems(*decoded))
                problems.push_back(std::move(problem));
        }
    }

    if (asJson) {
        // Closes the entries array opened by BeginPackageJson, then adds the index, problems and
        // ok members to the same object.
        json.EndArray();
        json.Key("index");
        if (decoded)
            WriteIndexJson(json, *decoded, index.size());
        else
            json.Null();
        json.Key("problems");
        json.BeginArray();
        for (const std::string &problem : problems)
            json.String(problem);
        json.EndArray();
        json.Key("ok");
        json.Bool(problems.empty());
        json.EndObject();
        std::fputc('\n', stdout);
    } else if (decoded) {
        PrintIndex(*decoded, index.size());
    }
    // Problems go to standard error in both modes, so JSON on standard output stays free of them.
    for (const std::string &problem : problems)
        Complain(problem);
    if (!problems.empty())
        return 1;
    // The success line appears only in text mode, and only when there were no problems.
    if (!asJson)
        std::printf("all %zu entries decrypt and match their CRC-32\n", entries.size());
    return 0;
}

} // namespace vk::cli
