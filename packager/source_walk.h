// The depth-first walk of a source folder that decides what a package holds, in the file system's
// listing order, before a byte of the package is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// A file's identity on the machine: the walk leaves out the package being written.
struct FileKey
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileKey &, const FileKey &) = default;
};

struct SourceFile
{
    std::string entryName; // path below the source folder, '/' separated
    std::uint64_t size = 0; // as listed; the archive records what it reads
};

struct SourceWalk
{
    std::string base; // the source folder with one trailing '/'
    std::vector<SourceFile> files; // in package order
    std::uint64_t totalBytes = 0;
    std::vector<std::string> problems; // one sentence per file that cannot be packed

    [[nodiscard]] std::string FullPath(const SourceFile &file) const
    {
        return base + file.entryName;
    }
};

// Lists every file below `sourceFolder`, depth first: a subfolder is walked completely before the
// next entry of its parent; within a folder the order is the listing order, never sorted. Hidden
// files are included; links are followed, except a link to a folder already on the path being
// walked (which would never end). Folders never become entries. Files whose identity is in `skip`
// are left out silently. Everything that cannot be packed faithfully (a folder that cannot be
// listed, a file that cannot be read, a FIFO, socket or device, a name with a backslash, an entry
// name over 259 bytes, a file over 4 GiB less 14 bytes, more entries than a package holds) is a problem;
// the walk goes on so that all of them are reported at once. Special files are never opened.
[[nodiscard]] SourceWalk WalkSourceFolder(const std::string &sourceFolder,
                                          const std::vector<FileKey> &skip);

} // namespace vk
