// A temporary folder for a test, removed with everything in it when the test ends (permissions a
// test took away are given back first), and small helpers to fill it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vk::test {

class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    [[nodiscard]] const std::filesystem::path &Root() const { return m_Root; }
    // The full path of `relative`; the root itself, without a trailing '/', for an empty one.
    [[nodiscard]] std::string Path(std::string_view relative = {}) const;

    // Creates the file (and its folders) with `content`; returns its full path.
    std::string Write(std::string_view relative, std::string_view content) const;
    std::string Write(std::string_view relative, const std::vector<std::uint8_t> &content) const;

    // Creates the folder and its parents.
    void Folder(std::string_view relative) const;

private:
    std::filesystem::path m_Root;
};

// Sets the modification and access times of `path` to `unixSeconds` (UTC).
void SetFileTimes(const std::string &path, std::int64_t modification, std::int64_t access);

// Bytes that deflate only a little: a fixed pseudo-random sequence.
[[nodiscard]] std::vector<std::uint8_t> NoiseBytes(std::size_t n, std::uint32_t seed = 1);

// Text that deflates well.
[[nodiscard]] std::string TextBytes(std::size_t n);

} // namespace vk::test
