/*
 * Implements the build fixture and its helpers. The constructor makes empty src/ and out/ folders
 * in the fixture's TempTree, and Request points a BuildRequest at them. Unpack reads a package
 * back through ParseArchive and ExtractEntry with kArchivePassword, and reports parse and extract
 * errors as test failures.
 */
#include "support/build_folder_test.h"

#include <filesystem>

#include "packager/content_maker.h"

namespace vk::test {

BuildFolderTest::BuildFolderTest()
{
    m_Tree.Folder("out");
    m_Tree.Folder("src");
}

BuildRequest BuildFolderTest::Request(std::string name) const
{
    BuildRequest request;
    request.SourceFolder = m_Tree.Path("src");
    request.OutputFolder = m_Tree.Path("out");
    request.ArchiveName = std::move(name);
    return request;
}

std::string BuildFolderTest::Out(std::string_view name) const
{
    return m_Tree.Path("out/" + std::string(name));
}

std::set<std::string> FolderNames(const std::string &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Text(const Bytes &bytes)
{
    return {bytes.begin(), bytes.end()};
}

Unpacked Unpack(const std::string &path)
{
    Unpacked unpacked;
    const Bytes bytes = ReadWholeFile(path);
    ParsedArchive archive;
    std::string error;
    if (!ParseArchive(bytes, archive, error)) {
        ADD_FAILURE() << path << ": " << error;
        // After a parse failure the names come back empty, so a test that compares names fails a
        // second time.
        return unpacked;
    }
    for (const ParsedEntry &entry : archive.entries) {
        Bytes content;
        EXPECT_TRUE(ExtractEntry(bytes, entry, kArchivePassword, content, error))
                << entry.central.name << ": " << error;
        unpacked.names.push_back(entry.central.name);
        unpacked.contents.push_back(std::move(content));
    }
    return unpacked;
}

} // namespace vk::test
