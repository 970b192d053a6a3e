/*
 * Makes a unique folder under the system temporary directory, builds paths and files beneath it
 * and removes it all on destruction. It also sets file times and generates two kinds of repeatable
 * test content.
 */
#include "temp_tree.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

namespace vk::test {

TempTree::TempTree()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vktest-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so pattern then holds the new folder's
    // path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_Root = pattern;
}

TempTree::~TempTree()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Owner permissions are added to each entry before the iterator steps into it, so a folder
    // made unreadable can still be listed and removed. Symlinks are skipped so their targets keep
    // their permissions, and every error goes to ec.
    for (auto it = fs::recursive_directory_iterator(
                 m_Root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_Root, ec);
}

std::string TempTree::Path(std::string_view relative) const
{
    // Appending an empty relative path would leave a trailing separator, hence the special case.
    return relative.empty() ? m_Root.string() : (m_Root / relative).string();
}

void TempTree::Folder(std::string_view relative) const
{
    std::filesystem::create_directories(m_Root / relative);
}

std::string TempTree::Write(std::string_view relative, std::string_view content) const
{
    const std::filesystem::path p = m_Root / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return p.string();
}

std::string TempTree::Write(std::string_view relative,
                            const std::vector<std::uint8_t> &content) const
{
    return Write(relative,
                 std::string_view(reinterpret_cast<const char *>(content.data()), content.size()));
}

void SetFileTimes(const std::string &path, std::int64_t modification, std::int64_t access)
{
    timespec times[2] = {};
    // utimensat takes the access time first and the modification time second; nanoseconds stay
    // zero and a symlink is followed.
    times[0].tv_sec = static_cast<time_t>(access);
    times[1].tv_sec = static_cast<time_t>(modification);
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the times of " + path);
}

std::vector<std::uint8_t> NoiseBytes(std::size_t n, std::uint32_t seed)
{
    std::vector<std::uint8_t> v(n);
    // Seed 0 starts the state at 1, since a zero state would keep every byte zero.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto &b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return v;
}

std::string TextBytes(std::size_t n)
{
    static constexpr std::string_view kWords[] = {"harbour ", "lantern ", "<p>",   "</p>\n",
                                                  "velmora ", "kestrin ", "tide ", "gallery "};
    std::string s;
    std::uint32_t x = 7;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += kWords[(x >> 16) % 8];
    }
    // Whole words overshoot n, so this cuts the last one; the fixed start of 7 gives the same text
    // on every call.
    s.resize(n);
    return s;
}

} // namespace vk::test
