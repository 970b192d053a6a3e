/*
 * Creates a file with no name in a folder and records its device and inode as its identity; the
 * object owns the descriptor, which closes with it. Duplicate hands a writer a descriptor of its
 * own, Sync flushes, and Link names the file, trying the /proc path before AT_EMPTY_PATH.
 */
#include "platform/unnamed_file.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::platform {

UnnamedFile::UnnamedFile(const std::string &folder)
{
    // open is retried while a signal interrupts it; any other failure leaves m_Fd negative and its
    // errno in m_Error.
    do {
        m_Fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (m_Fd < 0 && errno == EINTR);
    if (m_Fd < 0) {
        m_Error = errno;
        return;
    }
    struct stat st
    {
    };
    // Without a device and inode there is no identity, so the descriptor is closed and IsOpen()
    // becomes false.
    if (::fstat(m_Fd, &st) != 0) {
        m_Error = errno;
        ::close(m_Fd);
        m_Fd = -1;
        return;
    }
    m_Identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

UnnamedFile::~UnnamedFile()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

int UnnamedFile::Duplicate() const noexcept
{
    return m_Fd < 0 ? -1 : ::fcntl(m_Fd, F_DUPFD_CLOEXEC, 0);
}

int UnnamedFile::Sync() const noexcept
{
    return ::fsync(m_Fd) == 0 ? 0 : errno;
}

int UnnamedFile::Link(const std::string &path) const noexcept
{
    // The descriptor's /proc entry links without privileges; AT_EMPTY_PATH is the way where /proc
    // is not mounted, for a caller allowed to use it.
    const std::string self = "/proc/self/fd/" + std::to_string(m_Fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    // EEXIST means the name is taken, and the second way would meet the same name, so it is not
    // tried.
    if (error == EEXIST)
        return error;
    if (::linkat(m_Fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    // When both ways fail, the error of the first one is reported.
    return error;
}

} // namespace vk::platform
