#include "cli/inspect_command.h"

#include <cstdio>
#include <vector>

#include "cli/package_reader.h"
#include "packager/content_index.h"
#include "packager/content_maker.h"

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
    if (expiry.value == 0.0) {
        std::snprintf(text, sizeof text, "never (status %d, %s)", expiry.status,
                      StatusName(expiry.status));
        return text;
    }
    const auto civil = CivilFromOleDate(expiry.value);
    if (!civil) {
        std::snprintf(text, sizeof text, "%.6f, not a date (status %d, %s)", expiry.value,
                      expiry.status, StatusName(expiry.status));
        return text;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d local time (status %d, %s)",
                  civil->year, civil->month, civil->day, civil->hour, civil->minute, civil->second,
                  expiry.status, StatusName(expiry.status));
    return text;
}

void PrintIndex(const std::vector<std::uint8_t> &record, std::vector<std::string> &problems)
{
    const auto decoded = DecodeContentIndex(record);
    if (!decoded) {
        problems.push_back("the index record is " + std::to_string(record.size())
                           + " bytes; it must hold 16 to 128");
        return;
    }
    std::printf("index record: %zu bytes\n", record.size());
    std::printf("  expires:    %s\n", DescribeExpiry(decoded->expiry).c_str());
    if (decoded->tokenProtected == 1) {
        std::printf("  protection: token (viewing needs a certificate)\n");
        if (!decoded->viewerPassword.empty())
            problems.push_back("a token-protected index record holds a viewer password");
    } else if (decoded->tokenProtected == 0) {
        if (decoded->viewerPassword.empty())
            std::printf("  protection: password; no viewer password set\n");
        else
            std::printf("  protection: password; viewer password set, %zu bytes\n",
                        decoded->viewerPassword.size());
    } else {
        std::printf("  protection: unknown flag %d\n", decoded->tokenProtected);
        problems.push_back("the index record's token flag is neither 0 nor 1");
    }
}

} // namespace

int RunInspect(const std::string &path)
{
    PackageReader reader;
    if (!reader.Open(path)) {
        std::fprintf(stderr, "vkpack: %s\n", reader.Error().c_str());
        return 1;
    }
    const auto &entries = reader.Entries();
    std::printf("%s: %zu entries, %llu bytes\n", path.c_str(), entries.size(),
                static_cast<unsigned long long>(reader.FileSize()));
    std::printf("%-8s %12s %12s  %s\n", "method", "size", "packed", "name");

    std::vector<std::string> problems;
    std::vector<std::uint8_t> index;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackageEntry &entry = entries[i];
        const bool isIndex = i == 0 && entry.name == kContentIndexName;
        const auto problem = reader.Extract(entry, kArchivePassword, [&](auto bytes) {
            if (isIndex && index.size() < 4096)
                index.insert(index.end(), bytes.begin(), bytes.end());
        });
        const char *method = entry.method == 8 ? "deflated"
                : entry.method == 0            ? "stored"
                                               : "other";
        std::printf("%-8s %12llu %12llu  %s%s\n", method,
                    static_cast<unsigned long long>(entry.uncompressedSize),
                    static_cast<unsigned long long>(entry.compressedSize), entry.name.c_str(),
                    problem ? "  FAILED" : "");
        if (problem)
            problems.push_back(entry.name + ": " + *problem);
        if (!(entry.flags & 1))
            problems.push_back(entry.name + ": not encrypted");
    }
    if (entries.empty() || entries[0].name != kContentIndexName)
        problems.push_back(std::string("the first entry is not the index record ")
                           + kContentIndexName);
    else if (problems.empty() || !problems.front().starts_with(kContentIndexName))
        PrintIndex(index, problems);

    for (const std::string &problem : problems)
        std::fprintf(stderr, "vkpack: %s\n", problem.c_str());
    if (!problems.empty())
        return 1;
    std::printf("all %zu entries decrypt and match their CRC-32\n", entries.size());
    return 0;
}

} // namespace vk::cli
