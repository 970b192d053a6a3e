#include "cli/list_command.h"

#include <cstdio>

#include "cli/console.h"
#include "cli/entry_listing.h"
#include "cli/json_writer.h"
#include "text/printable_name.h"
#include "zip/archive_reader.h"

namespace vk::cli {

int RunList(const std::string &path, bool asJson)
{
    ArchiveReader reader;
    if (!reader.Open(platform::DefaultFileSystem(), path)) {
        Complain(reader.Error());
        return 1;
    }
    if (!asJson) {
        for (const DirectoryEntry &entry : reader.Entries())
            std::printf("%s\n", PrintableName(entry.name).c_str());
        return 0;
    }
    JsonWriter json(stdout);
    json.BeginObject();
    json.Key("package");
    json.String(path);
    json.Key("size");
    json.Number(reader.FileSize());
    json.Key("entries");
    json.BeginArray();
    for (const DirectoryEntry &entry : reader.Entries()) {
        json.BeginObject();
        WriteEntryMembers(json, entry);
        json.EndObject();
        std::fputc('\n', stdout);
    }
    json.EndArray();
    json.EndObject();
    std::fputc('\n', stdout);
    return 0;
}

} // namespace vk::cli
