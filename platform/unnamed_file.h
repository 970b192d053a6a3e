// A file without a name in a folder (Linux O_TMPFILE): whatever ends its writer early, a failure,
// Ctrl+C, kill -9 or a crash, leaves nothing behind, because the file only gets a name once it is
// complete.
#pragma once

#include <string>

#include "platform/file_info.h"

namespace vk::platform {

class UnnamedFile
{
public:
    // Opens a new unnamed file in `folder` for writing. On failure (the file system may not offer
    // unnamed files) IsOpen() is false and Error() holds the errno value.
    explicit UnnamedFile(const std::string &folder);
    // Closes the descriptor; a file that was never linked disappears with it.
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile &) = delete;
    UnnamedFile &operator=(const UnnamedFile &) = delete;

    [[nodiscard]] bool IsOpen() const noexcept { return m_Fd >= 0; }
    [[nodiscard]] int Error() const noexcept { return m_Error; }
    [[nodiscard]] FileIdentity Identity() const noexcept { return m_Identity; }

    // A second descriptor of the file, positioned at its start, for a writer that closes its own;
    // -1 when none can be had.
    [[nodiscard]] int Duplicate() const noexcept;

    // Forces the file's data to the device. 0 or an errno value.
    [[nodiscard]] int Sync() const noexcept;

    // Gives the file the name `path`, which must not exist yet (EEXIST) and must lie in the same
    // file system. 0 or an errno value.
    [[nodiscard]] int Link(const std::string &path) const noexcept;

private:
    int m_Fd = -1;
    int m_Error = 0;
    FileIdentity m_Identity;
};

} // namespace vk::platform
