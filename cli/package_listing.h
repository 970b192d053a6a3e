// What vkpack's listings of a package share: the package opened for reading, and the head of
// the JSON document they write.
#pragma once

#include <string>

#include "cli/json_writer.h"
#include "zip/archive_reader.h"

namespace vk::cli {

// Opens the package at `path` into `reader`. False, with the reason written to stderr, when it
// cannot be read.
[[nodiscard]] bool OpenPackage(ArchiveReader &reader, const std::string &path);

// Begins the listing's JSON document: an object with the package's path and size, and the
// opened array of its "entries". The caller writes the entries and closes both.
void BeginPackageJson(JsonWriter &json, const std::string &path, const ArchiveReader &reader);

} // namespace vk::cli
