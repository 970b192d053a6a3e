// Reads a package back: its central directory, and each entry decrypted, inflated and checked
// against its CRC-32, streamed in chunks so that any size of package fits in little memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vk::cli {

struct PackageEntry
{
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0; // DOS time word: its high byte is the encryption check byte
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
};

class PackageReader
{
public:
    PackageReader() = default;
    ~PackageReader();
    PackageReader(const PackageReader &) = delete;
    PackageReader &operator=(const PackageReader &) = delete;

    // Opens the file and reads its central directory. False, with Error(), when it is not a ZIP
    // archive this reader understands.
    [[nodiscard]] bool Open(const std::string &path);

    [[nodiscard]] const std::vector<PackageEntry> &Entries() const { return m_Entries; }
    [[nodiscard]] std::uint64_t FileSize() const { return m_FileSize; }
    [[nodiscard]] const std::string &Error() const { return m_Error; }

    // Decrypts `entry` with `password`, inflates it when deflated and hands the content to `sink`
    // in chunks. Returns nullopt when the content is sound (check byte, inflation, size and CRC-32
    // all agree with the central directory), else what is wrong.
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    [[nodiscard]] std::optional<std::string> Extract(const PackageEntry &entry,
                                                     const char *password, const Sink &sink);

private:
    bool ReadAt(std::uint64_t offset, void *buffer, std::size_t size);

    int m_Fd = -1;
    std::uint64_t m_FileSize = 0;
    std::vector<PackageEntry> m_Entries;
    std::string m_Error;
};

} // namespace vk::cli
