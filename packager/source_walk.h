// The depth-first walk of a source folder that decides what a package holds, in the file system's
// listing order, before a byte of the package is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace vk {

namespace platform {
class FileSystem;
} // namespace platform

struct SourceFile
{
    std::string entryName; // path below the source folder, '/' separated
    std::uint64_t size = 0; // as listed; the archive records what it reads
};

// What a walk found besides the files themselves.
struct WalkSummary
{
    std::string base; // the source folder with one trailing '/'
    std::size_t fileCount = 0;
    std::uint64_t totalBytes = 0;
    std::vector<std::string> problems; // one sentence per file that cannot be packed
    bool stopped = false; // the visitor asked to stop
    bool halted = false; // a limit was reached; the last problem names it
};

// Called for each file in package order with its full path; returning false ends the walk.
using SourceVisitor = std::function<bool(const SourceFile &file, const std::string &fullPath)>;

// True for a path below the source folder ('/' separated, no trailing '/') that the walk leaves
// out: a folder so chosen is not entered, a file so chosen is neither checked nor visited.
using ExclusionPredicate = std::function<bool(std::string_view relativePath)>;

struct WalkOptions
{
    std::vector<platform::FileIdentity> skip; // files left out silently: the package being written
    bool probeReadable = true; // open each file once to prove it can be read
    platform::FileSystem *fileSystem = nullptr; // null: the real one
    ExclusionPredicate exclude; // may be empty: nothing is left out
};

// Visits every file below `sourceFolder`, depth first: a subfolder is walked completely before the
// next entry of its parent; within a folder the order is the listing order, never sorted. Hidden
// files are included; links are followed, except a link to a folder already on the path being
// walked (which would never end); a folder reached by two other routes is walked under both
// names. Folders never become entries. A file that cannot be packed faithfully (a folder that
// cannot be listed, a file that cannot be read, a FIFO, socket or device, a name with a
// backslash, a file over the archive's size limit) is a problem, and is not visited; the walk
// goes on so that all of them are reported at once, up to kMaxWalkProblems. A limit of the
// package (more than kMaxPackageFiles files, a path over 259 bytes, a package that would pass
// 4 GiB even if every deflated file shrank as far as deflate can, more than kMaxFoldersEntered
// folders entered) halts the walk at the first file or folder past it, with a problem naming
// the limit: every walk ends, whatever links the tree holds. Special files are never opened.
// Memory grows with the depth of the tree, not with the number of files. `visit` may be empty:
// the walk then only counts and checks.
[[nodiscard]] WalkSummary VisitSourceFolder(const std::string &sourceFolder,
                                            const WalkOptions &options, const SourceVisitor &visit);

// The whole walk as a list, for callers that want it at once.
struct SourceWalk
{
    std::string base;
    std::vector<SourceFile> files; // in package order
    std::uint64_t totalBytes = 0;
    std::vector<std::string> problems;
    bool halted = false;

    [[nodiscard]] std::string FullPath(const SourceFile &file) const
    {
        return base + file.entryName;
    }
};

[[nodiscard]] SourceWalk WalkSourceFolder(const std::string &sourceFolder,
                                          const std::vector<platform::FileIdentity> &skip);

} // namespace vk
