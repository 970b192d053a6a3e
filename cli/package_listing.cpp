/*
 * Helpers for the package listings: OpenPackage reports a failed open on stderr, and
 * BeginPackageJson leaves an object and its entries array open for the caller to fill and close.
 */
#include "cli/package_listing.h"

#include "cli/console.h"

namespace vk::cli {

bool OpenPackage(ArchiveReader &reader, const std::string &path)
{
    if (reader.Open(platform::DefaultFileSystem(), path))
        return true;
    Complain(reader.Error());
    return false;
}

void BeginPackageJson(JsonWriter &json, const std::string &path, const ArchiveReader &reader)
{
    json.BeginObject();
    json.Key("package");
    json.String(path);
    json.Key("size");
    json.Number(reader.FileSize());
    json.Key("entries");
    json.BeginArray();
}

} // namespace vk::cli
