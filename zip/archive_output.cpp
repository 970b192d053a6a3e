#include "zip/archive_output.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {
namespace {

class FileOutput final : public ArchiveOutput
{
public:
    FileOutput(int fd, platform::FileIdentity identity) : m_Fd(fd), m_Identity(identity) { }
    ~FileOutput() override
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    FileOutput(const FileOutput &) = delete;
    FileOutput &operator=(const FileOutput &) = delete;

    std::size_t Write(const std::uint8_t *bytes, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::write(m_Fd, bytes + done, count - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    bool Seek(std::uint64_t offset) override
    {
        return ::lseek(m_Fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    }

    bool Finish() override
    {
        const int fd = m_Fd;
        m_Fd = -1;
        // close() can report a write-back failure (NFS, quota); a lost tail must not pass.
        return ::close(fd) == 0;
    }

    bool IsFile(const platform::FileIdentity &identity) const override
    {
        return identity == m_Identity;
    }

private:
    int m_Fd;
    platform::FileIdentity m_Identity;
};

} // namespace

std::unique_ptr<ArchiveOutput> CreateFileOutput(const char *path)
{
    if (!path || !*path)
        return nullptr;
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return CreateFileOutputOn(fd);
}

std::unique_ptr<ArchiveOutput> CreateFileOutputOn(int fd)
{
    if (fd < 0)
        return nullptr;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileOutput>(
            fd,
            platform::FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                   static_cast<std::uint64_t>(st.st_ino)});
}

} // namespace vk
