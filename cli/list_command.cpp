/*
 * Prints each central-directory entry of the package, either as one escaped name per line or as
 * one JSON document whose head BeginPackageJson writes.
 */
#include "cli/list_command.h"

#include <cstdio>

#include "cli/entry_listing.h"
#include "cli/json_writer.h"
#include "cli/package_listing.h"
#include "text/printable_name.h"
#include "zip/archive_reader.h"

namespace vk::cli {

int RunList(const std::string &path, bool asJson)
{
    ArchiveReader reader;
    if (!OpenPackage(reader, path))
        return 1;
    if (!asJson) {
        for (const DirectoryEntry &entry : reader.Entries())
            std::printf("%s\n", PrintableName(entry.name).c_str());
        return 0;
    }
    JsonWriter json(stdout);
    BeginPackageJson(json, path, reader);
    for (const DirectoryEntry &entry : reader.Entries()) {
        json.BeginObject();
        WriteEntryMembers(json, entry);
        json.EndObject();
        // The newline after each entry object puts one entry per line; EndArray and EndObject then
        // close what BeginPackageJson opened.
        std::fputc('\n', stdout);
    }
    json.EndArray();
    json.EndObject();
    std::fputc('\n', stdout);
    return 0;
}

} // namespace vk::cli
