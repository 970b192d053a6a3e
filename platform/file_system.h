// Every file-system call of the core goes through a FileSystem: the archive output, the sources,
// the walk, the unnamed or temporary package file, its link, rename and sync, the receipt. The
// builder and the writer are handed one (by default the POSIX one), so that tests can put one in
// its place that fails any chosen call with any errno.
//
// Thread safety: a FileSystem may be used from several threads at once, and a file object from
// another thread than the one that opened it (one thread at a time per object).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_info.h"
#include "platform/path_status.h"
#include "platform/status.h"

namespace vk::platform {

// A regular file opened for reading from its start.
class ReadableFile
{
public:
    virtual ~ReadableFile() = default;

    // Reads up to `size` bytes into `buffer`; `*count` receives how many, 0 at the end of the file.
    [[nodiscard]] virtual Status Read(void *buffer, std::size_t size, std::size_t *count) = 0;
    // Reads up to `size` bytes from `offset` on, leaving the position of Read where it is;
    // `*count` receives how many, 0 at or past the end. Unlike the other calls, it may run on
    // several threads at once for one file.
    [[nodiscard]] virtual Status ReadAt(std::uint64_t offset, void *buffer, std::size_t size,
                                        std::size_t *count) = 0;

    // The file's information as it is now: read again after the data, it tells whether the file
    // changed while it was read.
    [[nodiscard]] virtual Status Info(FileInfo *info) = 0;
};

// A file opened for writing: a named one, or an unnamed one that gets its name once complete.
class WritableFile
{
public:
    // Closes the file if Close was not called; an unnamed file that was never linked disappears.
    virtual ~WritableFile() = default;

    // Writes `count` bytes at the current position. `*written` receives how many the file took,
    // all of them on success, fewer (perhaps 0) on failure.
    [[nodiscard]] virtual Status Write(const void *bytes, std::size_t count,
                                       std::size_t *written) = 0;
    // Moves the position to `offset` bytes from the start.
    [[nodiscard]] virtual Status Seek(std::uint64_t offset) = 0;
    // Forces the file's data to the device.
    [[nodiscard]] virtual Status Sync() = 0;
    // Gives the file the name `path`, which must not exist yet (EEXIST) and must lie in the same
    // file system. For an unnamed file this is how it appears.
    [[nodiscard]] virtual Status Link(const std::string &path) = 0;
    // Closes the file, reporting a write-back failure the system kept until then. Called at most
    // once; nothing else may be called after it.
    [[nodiscard]] virtual Status Close() = 0;

    // The file's device and inode, known from the open on.
    [[nodiscard]] virtual FileIdentity Identity() const = 0;
};

enum class CreateMode {
    Truncate, // an existing file of the name is emptied
    Exclusive, // fails with EEXIST when anything of the name exists
};

class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // Opens an existing regular file for reading. Anything else (a folder, FIFO, socket, device)
    // fails with EINVAL, without blocking and without reading from it.
    [[nodiscard]] virtual Status OpenSource(const std::string &path,
                                            std::unique_ptr<ReadableFile> *file) = 0;
    // Creates `path` for writing, mode 0666 less the umask.
    [[nodiscard]] virtual Status CreateFile(const std::string &path, CreateMode mode,
                                            std::unique_ptr<WritableFile> *file) = 0;
    // Creates a file without a name in `folder` (O_TMPFILE). EOPNOTSUPP (or EISDIR, EINVAL) where
    // the file system has no unnamed files: callers then fall back to a temporary name.
    [[nodiscard]] virtual Status CreateUnnamed(const std::string &folder,
                                               std::unique_ptr<WritableFile> *file) = 0;
    // What `path` names, following symbolic links. On failure `*status` is PathKind::Missing with
    // the errno in its `error`.
    [[nodiscard]] virtual Status Stat(const std::string &path, PathStatus *status) = 0;
    // The folder's entry names in the order the file system lists them (never sorted), hidden
    // names included, "." and ".." left out. On failure `*names` holds what was read before it.
    [[nodiscard]] virtual Status ListFolder(const std::string &path,
                                            std::vector<std::string> *names) = 0;
    // Atomically puts `from` in place of `to` (both in one folder).
    [[nodiscard]] virtual Status Rename(const std::string &from, const std::string &to) = 0;
    [[nodiscard]] virtual Status Remove(const std::string &path) = 0;
    // Flushes a folder, so that a rename or link within it survives a crash.
    [[nodiscard]] virtual Status SyncFolder(const std::string &path) = 0;
};

// The real file system. Stateless and immutable: shared by everyone who is given no other.
[[nodiscard]] FileSystem &DefaultFileSystem() noexcept;

// Opens `path` as a source and closes it again: Ok when it can be read.
[[nodiscard]] Status ProbeReadable(FileSystem &fileSystem, const std::string &path);

} // namespace vk::platform
