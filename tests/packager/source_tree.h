// A source folder tree under the test's temporary directory, removed again at the end of the test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace vk::test {

class SourceTree
{
public:
    // The root joins the tag, the process id and a count, so two trees in one process, or trees in
    // parallel processes, get separate folders.
    explicit SourceTree(std::string_view tag)
    {
        // Shared by every SourceTree in the process and incremented once per construction.
        static int counter = 0;
        m_Root = std::filesystem::path(::testing::TempDir())
                / ("vk_" + std::string(tag) + "_" + std::to_string(::getpid()) + "_"
                   + std::to_string(++counter));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
    }
    ~SourceTree()
    {
        // Errors go here, so the destructor never throws on an entry it cannot reach or remove.
        std::error_code ignored;
        // Restore permissions a test took away, so that everything can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(
                     m_Root, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (!it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_Root, ignored);
    }
    // Copying is deleted because each copy's destructor would remove the same folder.
    SourceTree(const SourceTree &) = delete;
    SourceTree &operator=(const SourceTree &) = delete;

    [[nodiscard]] std::string Path(std::string_view relative = {}) const
    {
        // An empty argument gives the root itself, with no trailing separator.
        return relative.empty() ? m_Root.string() : (m_Root / relative).string();
    }

    void Write(std::string_view relative, std::string_view contents) const
    {
        const auto path = m_Root / relative;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode writes the bytes unchanged, and an existing file is truncated first.
        std::ofstream(path, std::ios::binary) << contents;
    }

    void Folder(std::string_view relative) const
    {
        std::filesystem::create_directories(m_Root / relative);
    }

private:
    std::filesystem::path m_Root;
};

} // namespace vk::test
