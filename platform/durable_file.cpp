/*
 * Thin wrappers over POSIX calls, each returning 0 or the errno of the call that failed, from
 * which a caller builds a replacement: create or write a file, sync it, rename it over the old
 * one, then sync the folder. No state is shared; each call opens and closes its own descriptor.
 */
#include "platform/durable_file.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace vk::platform {
namespace {

int SyncPath(const std::string &path, int flags)
{
    // Opened only to fsync it; the descriptor is closed after the sync whatever the sync returned.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = ::fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot sync a folder; the rename is then as durable as it gets.
    if (result == EINVAL && (flags & O_DIRECTORY))
        result = 0;
    ::close(fd);
    return result;
}

} // namespace

int CreateNewFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    // A failing close is still reported, though the empty file exists by then.
    return ::close(fd) == 0 ? 0 : errno;
}

int SyncFile(const std::string &path)
{
    return SyncPath(path, O_RDONLY);
}

int SyncFolder(const std::string &path)
{
    return SyncPath(path, O_RDONLY | O_DIRECTORY);
}

int ReplaceFile(const std::string &from, const std::string &to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::string &path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int WriteWholeFile(const std::string &path, std::string_view contents)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int result = 0;
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            // A signal before any byte is written only restarts the call; a partial write moves
            // `done` on to the first unwritten byte.
            if (errno == EINTR)
                continue;
            result = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The write's errno wins over the close's; the close's is returned only when the writes all
    // succeeded.
    if (::close(fd) != 0 && result == 0)
        result = errno;
    return result;
}

} // namespace vk::platform
