// A fixture for tests that build packages: a source folder src/ and an output folder out/ in a
// temporary tree, and the checks such tests make of what a build left behind.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "packager/build_request.h"
#include "support/temp_tree.h"
#include "support/zip_parse.h"

namespace vk::test {

class BuildFolderTest : public testing::Test
{
protected:
    BuildFolderTest(); // makes src/ and out/, both empty

    // A request to build src/ into out/ as `name`; every other field as BuildRequest has it.
    [[nodiscard]] BuildRequest Request(std::string name = "site") const;
    // The full path of `name` in out/.
    [[nodiscard]] std::string Out(std::string_view name) const;

    TempTree m_Tree;
};

// The names in `folder`, without its path.
[[nodiscard]] std::set<std::string> FolderNames(const std::string &folder);

[[nodiscard]] std::string Text(const Bytes &bytes);

// A package read back: its entry names in order and every entry's content.
struct Unpacked
{
    std::vector<std::string> names;
    std::vector<Bytes> contents;
};

// Reads the package at `path` back with the archive password, as far as it parses: a test
// failure for a package that does not parse (nothing is read back then) and for each entry that
// does not decrypt or match its CRC-32.
[[nodiscard]] Unpacked Unpack(const std::string &path);

} // namespace vk::test
