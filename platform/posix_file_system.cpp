// The FileSystem of POSIX systems (Linux): the one place of the core that calls open(2), read(2),
// pread(2), write(2), sync_file_range, fsync, linkat, rename, readdir and stat. Holds no state of
// its own; each file object owns one descriptor.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace vk::platform {
namespace {

FileTime FromTimespec(const struct timespec &t) noexcept
{
    return FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

FileIdentity IdentityOf(const struct stat &st) noexcept
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool NameIsHidden(const std::string &path) noexcept
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return start < path.size() && path[start] == '.';
}

int OpenRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class PosixReadableFile final : public ReadableFile
{
public:
    PosixReadableFile(int fd, std::string path) : m_Fd(fd), m_Path(std::move(path)) { }
    ~PosixReadableFile() override { ::close(m_Fd); }
    PosixReadableFile(const PosixReadableFile &) = delete;
    PosixReadableFile &operator=(const PosixReadableFile &) = delete;

    Status Read(void *buffer, std::size_t size, std::size_t *count) override
    {
        ssize_t n;
        do {
            n = ::read(m_Fd, buffer, size);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            *count = 0;
            return Status::Failure(Operation::Read, errno, m_Path);
        }
        *count = static_cast<std::size_t>(n);
        return Status::Ok();
    }

    Status ReadAt(std::uint64_t offset, void *buffer, std::size_t size, std::size_t *count) override
    {
        ssize_t n;
        do {
            n = ::pread(m_Fd, buffer, size, static_cast<off_t>(offset));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            *count = 0;
            return Status::Failure(Operation::Read, errno, m_Path);
        }
        *count = static_cast<std::size_t>(n);
        return Status::Ok();
    }

    Status Info(FileInfo *info) override
    {
        // One statx gives the birth time with the rest; fstat where statx is not to be had.
        struct statx sx
        {
        };
        if (::statx(m_Fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
            Describe(sx.stx_mode, sx.stx_size,
                     {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino},
                     FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec),
                     FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec), info);
            if (sx.stx_mask & STATX_BTIME)
                info->creationTime = FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
            return Status::Ok();
        }
        struct stat st
        {
        };
        if (::fstat(m_Fd, &st) != 0)
            return Status::Failure(Operation::Stat, errno, m_Path);
        Describe(st.st_mode, static_cast<std::uint64_t>(st.st_size), IdentityOf(st),
                 FromTimespec(st.st_atim), FromTimespec(st.st_mtim), info);
        return Status::Ok();
    }

private:
    void Describe(unsigned mode, std::uint64_t size, FileIdentity identity, FileTime accessTime,
                  FileTime modificationTime, FileInfo *info) const
    {
        info->size = size;
        info->identity = identity;
        info->attributes = kAttributeArchive;
        if (!(mode & S_IWUSR))
            info->attributes |= kAttributeReadOnly;
        if (NameIsHidden(m_Path))
            info->attributes |= kAttributeHidden;
        info->ownerExecutable = (mode & S_IXUSR) != 0;
        info->accessTime = accessTime;
        info->modificationTime = modificationTime;
        info->creationTime = modificationTime;
    }

    int m_Fd;
    std::string m_Path;
};

class PosixWritableFile final : public WritableFile
{
public:
    // `path` is the file's name, or the folder of an unnamed file: what a failure names.
    PosixWritableFile(int fd, std::string path, FileIdentity identity)
        : m_Fd(fd), m_Path(std::move(path)), m_Identity(identity)
    {
    }
    ~PosixWritableFile() override
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    PosixWritableFile(const PosixWritableFile &) = delete;
    PosixWritableFile &operator=(const PosixWritableFile &) = delete;

    Status Write(const void *bytes, std::size_t count, std::size_t *written) override
    {
        const auto *from = static_cast<const std::uint8_t *>(bytes);
        std::size_t done = 0;
        Status status;
        while (done < count) {
            const ssize_t n = ::write(m_Fd, from + done, count - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                status = Status::Failure(Operation::Write, errno, m_Path);
                break;
            }
            if (n == 0) { // a write that takes nothing is a full device by another name
                status = Status::Failure(Operation::Write, ENOSPC, m_Path);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        *written = done;
        StartWriteBack(done);
        return status;
    }

    Status Seek(std::uint64_t offset) override
    {
        if (::lseek(m_Fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset))
            return Status::Failure(Operation::Seek, errno, m_Path);
        return Status::Ok();
    }

    Status Sync() override
    {
        if (::fsync(m_Fd) != 0)
            return Status::Failure(Operation::Sync, errno, m_Path);
        return Status::Ok();
    }

    Status Link(const std::string &path) override
    {
        // The descriptor's /proc entry links without privileges; AT_EMPTY_PATH is the way where
        // /proc is not mounted, for a caller allowed to use it.
        const std::string self = "/proc/self/fd/" + std::to_string(m_Fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return Status::Ok();
        const int error = errno;
        if (error != EEXIST && ::linkat(m_Fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return Status::Ok();
        return Status::Failure(Operation::Link, error, path);
    }

    Status Close() override
    {
        const int fd = m_Fd;
        m_Fd = -1;
        // close() can report a write-back failure (NFS, quota); a lost tail must not pass.
        if (::close(fd) != 0 && errno != EINTR)
            return Status::Failure(Operation::Close, errno, m_Path);
        return Status::Ok();
    }

    FileIdentity Identity() const override { return m_Identity; }

private:
    // Sets the disk writing what has been written so far, every few MiB, without waiting for it:
    // the closing fsync then has only the tail left to wait for, where it would otherwise start
    // writing the whole file then. Only a hint; the fsync reports what failed.
    void StartWriteBack(std::size_t written) noexcept
    {
        constexpr std::size_t kStep = 2u << 20;
        m_Unsent += written;
        if (m_Unsent < kStep)
            return;
        m_Unsent = 0;
        (void)::sync_file_range(m_Fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    int m_Fd;
    std::string m_Path;
    FileIdentity m_Identity;
    std::size_t m_Unsent = 0; // bytes written since the last write-back was started
};

Status MakeWritable(int fd, const std::string &path, Operation operation,
                    std::unique_ptr<WritableFile> *file)
{
    if (fd < 0)
        return Status::Failure(operation, errno, path);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return Status::Failure(Operation::Stat, error, path);
    }
    *file = std::make_unique<PosixWritableFile>(fd, path, IdentityOf(st));
    return Status::Ok();
}

class PosixFileSystem final : public FileSystem
{
public:
    Status OpenSource(const std::string &path, std::unique_ptr<ReadableFile> *file) override
    {
        // O_NONBLOCK so that a FIFO put in place of a file does not hang the open. It may stay:
        // it changes nothing for the reads of a regular file, the only kind let through.
        const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return Status::Failure(Operation::Open, errno, path);
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
            ::close(fd);
            return Status::Failure(Operation::Open, error, path);
        }
        *file = std::make_unique<PosixReadableFile>(fd, path);
        return Status::Ok();
    }

    Status CreateFile(const std::string &path, CreateMode mode,
                      std::unique_ptr<WritableFile> *file) override
    {
        const int how = mode == CreateMode::Exclusive ? O_EXCL : O_TRUNC;
        return MakeWritable(OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | how, 0666), path,
                            Operation::Create, file);
    }

    Status CreateUnnamed(const std::string &folder, std::unique_ptr<WritableFile> *file) override
    {
        return MakeWritable(OpenRetrying(folder.c_str(), O_TMPFILE | O_RDWR, 0666), folder,
                            Operation::Create, file);
    }

    Status Stat(const std::string &path, PathStatus *status) override
    {
        *status = {};
        struct stat st
        {
        };
        if (::stat(path.c_str(), &st) != 0) {
            status->error = errno;
            return Status::Failure(Operation::Stat, status->error, path);
        }
        if (S_ISDIR(st.st_mode))
            status->kind = PathKind::Folder;
        else if (S_ISREG(st.st_mode))
            status->kind = PathKind::RegularFile;
        else
            status->kind = PathKind::Special;
        if (S_ISFIFO(st.st_mode))
            status->specialKind = "FIFO";
        else if (S_ISSOCK(st.st_mode))
            status->specialKind = "socket";
        else if (S_ISCHR(st.st_mode))
            status->specialKind = "character device";
        else if (S_ISBLK(st.st_mode))
            status->specialKind = "block device";
        status->size = static_cast<std::uint64_t>(st.st_size);
        status->identity.device = static_cast<std::uint64_t>(st.st_dev);
        status->identity.inode = static_cast<std::uint64_t>(st.st_ino);
        return Status::Ok();
    }

    Status ListFolder(const std::string &path, std::vector<std::string> *names) override
    {
        names->clear();
        DIR *dir = ::opendir(path.c_str());
        if (!dir)
            return Status::Failure(Operation::List, errno, path);
        Status status;
        for (;;) {
            errno = 0;
            const dirent *entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    status = Status::Failure(Operation::List, errno, path);
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            names->emplace_back(entry->d_name);
        }
        ::closedir(dir);
        return status;
    }

    Status Rename(const std::string &from, const std::string &to) override
    {
        if (std::rename(from.c_str(), to.c_str()) != 0)
            return Status::Failure(Operation::Rename, errno, to);
        return Status::Ok();
    }

    Status Remove(const std::string &path) override
    {
        if (::unlink(path.c_str()) != 0)
            return Status::Failure(Operation::Remove, errno, path);
        return Status::Ok();
    }

    Status SyncFolder(const std::string &path) override
    {
        const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return Status::Failure(Operation::Sync, errno, path);
        int error = ::fsync(fd) == 0 ? 0 : errno;
        // Some file systems cannot sync a folder; the rename is then as durable as it gets.
        if (error == EINVAL)
            error = 0;
        ::close(fd);
        return error == 0 ? Status::Ok() : Status::Failure(Operation::Sync, error, path);
    }
};

} // namespace

FileSystem &DefaultFileSystem() noexcept
{
    static PosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace vk::platform
