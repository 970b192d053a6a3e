/*
 * Reads a source file's facts through one descriptor: it opens a path only when it names a regular
 * file, fills a FileInfo from fstat with statx's birth time where one exists, and reads and closes
 * with EINTR retried. A caller opens with OpenRegularFileForReading, then passes that descriptor
 * and the same path to ReadFileInfo, where the path decides only the hidden bit.
 */
#include "platform/file_info.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::platform {
namespace {

bool NameIsHidden(const char *path) noexcept
{
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    // An empty path or one ending in a slash gives name[0] == '\0', so it is not hidden.
    return name[0] == '.';
}

FileTime FromTimespec(const struct timespec &t) noexcept
{
    // Unix seconds and nanoseconds become 100-ns units from 1601: 1 s and 500 ns give
    // kUnixEpochAsFileTime + 10000000 + 5.
    return FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

} // namespace

int OpenRegularFileForReading(const char *path) noexcept
{
    // O_NONBLOCK so that a FIFO named by mistake does not hang the open; it is cleared again for
    // the regular file that passes the check.
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    // Anything but a regular file, or a failed fstat, gives -1 after the descriptor is closed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ReadFileInfo(int fd, const char *path, FileInfo &info) noexcept
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return false;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    info.attributes = kAttributeArchive;
    if (!(st.st_mode & S_IWUSR))
        info.attributes |= kAttributeReadOnly;
    if (NameIsHidden(path))
        info.attributes |= kAttributeHidden;
    info.ownerExecutable = (st.st_mode & S_IXUSR) != 0;
    info.accessTime = FromTimespec(st.st_atim);
    info.modificationTime = FromTimespec(st.st_mtim);
    // The fallback for file systems without a birth time; statx replaces it only when its mask
    // reports one.
    info.creationTime = info.modificationTime;
    struct statx sx
    {
    };
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        info.creationTime = FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return true;
}

std::size_t ReadFileBytes(int fd, void *buffer, std::size_t size) noexcept
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    // End of file and a failed read both give 0.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void CloseFile(int fd) noexcept
{
    // Negative descriptors, such as the -1 of a failed open, are ignored.
    if (fd >= 0)
        ::close(fd);
}

} // namespace vk::platform
