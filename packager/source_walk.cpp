#include "packager/source_walk.h"

#include <algorithm>

#include "platform/file_system.h"
#include "zip/archive_writer.h"

namespace vk {
namespace {

// The archive's limits, found before anything is written; the index record takes one entry.
constexpr std::size_t kMaxFiles = kMaxArchiveEntries - 1;

class Walker
{
public:
    Walker(WalkSummary &walk, const WalkOptions &options, const SourceVisitor &visit)
        : m_Walk(walk),
          m_Options(options),
          m_Visit(visit),
          m_Files(options.fileSystem ? *options.fileSystem : platform::DefaultFileSystem())
    {
    }

    void WalkFolder(const std::string &folder, const std::string &shownName)
    {
        std::vector<std::string> names;
        if (const platform::Status listed = m_Files.ListFolder(folder, &names); !listed.ok()) {
            m_Walk.problems.push_back("cannot list " + shownName + ": "
                                      + platform::ErrorText(listed.error()));
            return;
        }
        for (const std::string &name : names) {
            if (m_Walk.stopped)
                return;
            const std::string path = folder + name;
            const std::string entryName = path.substr(m_Walk.base.size());
            if (m_Options.exclude && m_Options.exclude(entryName))
                continue;
            platform::PathStatus status;
            (void)m_Files.Stat(path, &status); // a failure is PathKind::Missing with its errno
            switch (status.kind) {
            case platform::PathKind::Folder:
                WalkSubfolder(path, entryName, status);
                break;
            case platform::PathKind::RegularFile:
                AddFile(path, entryName, status);
                break;
            case platform::PathKind::Special:
                m_Walk.problems.push_back(entryName + " is a " + status.specialKind
                                          + ", not a file; it cannot be packed");
                break;
            case platform::PathKind::Missing:
                m_Walk.problems.push_back("cannot read " + entryName + ": "
                                          + platform::ErrorText(status.error));
                break;
            }
        }
    }

    void EnterRoot(const platform::PathStatus &root) { m_Ancestors.push_back(Key(root)); }

private:
    static FileKey Key(const platform::PathStatus &status) { return {status.device, status.inode}; }

    void WalkSubfolder(const std::string &path, const std::string &entryName,
                       const platform::PathStatus &status)
    {
        const FileKey key = Key(status);
        // A link back to a folder on the current path would nest the package in itself forever.
        if (std::find(m_Ancestors.begin(), m_Ancestors.end(), key) != m_Ancestors.end())
            return;
        m_Ancestors.push_back(key);
        WalkFolder(path + "/", entryName);
        m_Ancestors.pop_back();
    }

    void AddFile(const std::string &path, const std::string &entryName,
                 const platform::PathStatus &status)
    {
        const std::vector<FileKey> &skip = m_Options.skip;
        if (std::find(skip.begin(), skip.end(), Key(status)) != skip.end())
            return;
        if (entryName.find('\\') != std::string::npos) {
            m_Walk.problems.push_back(entryName
                                      + ": the name holds a backslash, which a package reads as "
                                        "a folder separator; rename the file");
            return;
        }
        if (entryName.size() > kMaxEntryNameLength) {
            m_Walk.problems.push_back(entryName + ": the path is "
                                      + std::to_string(entryName.size())
                                      + " bytes long; a package holds paths of at most "
                                      + std::to_string(kMaxEntryNameLength) + " bytes");
            return;
        }
        if (status.size > kMaxEntrySize) {
            m_Walk.problems.push_back(entryName + " is " + std::to_string(status.size)
                                      + " bytes; a package holds files of at most "
                                      + std::to_string(kMaxEntrySize) + " bytes (4 GiB less 14)");
            return;
        }
        if (const int error =
                    m_Options.probeReadable ? platform::ProbeReadable(m_Files, path).error() : 0) {
            m_Walk.problems.push_back("cannot read " + entryName + ": "
                                      + platform::ErrorText(error));
            return;
        }
        ++m_Walk.fileCount;
        m_Walk.totalBytes += status.size;
        if (m_Visit && !m_Visit({entryName, status.size}, path))
            m_Walk.stopped = true;
    }

    WalkSummary &m_Walk;
    const WalkOptions &m_Options;
    const SourceVisitor &m_Visit;
    platform::FileSystem &m_Files;
    std::vector<FileKey> m_Ancestors;
};

} // namespace

WalkSummary VisitSourceFolder(const std::string &sourceFolder, const WalkOptions &options,
                              const SourceVisitor &visit)
{
    WalkSummary walk;
    walk.base = sourceFolder;
    if (walk.base.empty() || walk.base.back() != '/')
        walk.base += '/';
    platform::PathStatus root;
    (void)(options.fileSystem ? *options.fileSystem : platform::DefaultFileSystem())
            .Stat(walk.base, &root);
    if (root.kind != platform::PathKind::Folder) {
        walk.problems.push_back("cannot list the source folder " + sourceFolder + ": "
                                + (root.kind == platform::PathKind::Missing
                                           ? platform::ErrorText(root.error)
                                           : std::string("not a folder")));
        return walk;
    }
    Walker walker(walk, options, visit);
    walker.EnterRoot(root);
    walker.WalkFolder(walk.base, sourceFolder);
    if (walk.fileCount > kMaxFiles)
        walk.problems.push_back("the source folder holds " + std::to_string(walk.fileCount)
                                + " files; a package holds at most " + std::to_string(kMaxFiles));
    return walk;
}

SourceWalk WalkSourceFolder(const std::string &sourceFolder, const std::vector<FileKey> &skip)
{
    SourceWalk walk;
    WalkSummary summary = VisitSourceFolder(sourceFolder, {skip, true, nullptr, {}},
                                            [&](const SourceFile &file, const std::string &) {
                                                walk.files.push_back(file);
                                                return true;
                                            });
    walk.base = std::move(summary.base);
    walk.totalBytes = summary.totalBytes;
    walk.problems = std::move(summary.problems);
    return walk;
}

} // namespace vk
