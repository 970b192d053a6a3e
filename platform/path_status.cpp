#include "platform/path_status.h"

#include <cctype>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::platform {

PathStatus StatPath(const std::string &path)
{
    PathStatus status;
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        status.error = errno;
        return status;
    }
    if (S_ISDIR(st.st_mode))
        status.kind = PathKind::Folder;
    else if (S_ISREG(st.st_mode))
        status.kind = PathKind::RegularFile;
    else
        status.kind = PathKind::Special;
    if (S_ISFIFO(st.st_mode))
        status.specialKind = "FIFO";
    else if (S_ISSOCK(st.st_mode))
        status.specialKind = "socket";
    else if (S_ISCHR(st.st_mode))
        status.specialKind = "character device";
    else if (S_ISBLK(st.st_mode))
        status.specialKind = "block device";
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.inode = static_cast<std::uint64_t>(st.st_ino);
    return status;
}

bool IsExistingFolder(const std::string &path)
{
    return !path.empty() && StatPath(path).kind == PathKind::Folder;
}

int ProbeReadable(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st
    {
    };
    int result = 0;
    if (::fstat(fd, &st) != 0)
        result = errno;
    else if (!S_ISREG(st.st_mode))
        result = EINVAL;
    ::close(fd);
    return result;
}

std::string ErrorText(int error)
{
    std::string text = std::generic_category().message(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace vk::platform
