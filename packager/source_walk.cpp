/*
 * Walks a source folder recursively through a platform::FileSystem, checking each file against the
 * package limits before handing it to a visitor. VisitSourceFolder normalises the base path and
 * checks the root. A Walker then carries the shared WalkSummary through WalkFolder, WalkSubfolder
 * and AddFile, and the stopped and halted flags in that summary end every level of the recursion
 * once set. WalkSourceFolder wraps the visitor walk and collects the files into a list.
 */
#include "packager/source_walk.h"

#include <algorithm>

#include "packager/content_index.h"
#include "packager/package_limits.h"
#include "platform/file_system.h"
#include "text/printable_name.h"
#include "zip/archive_writer.h"

namespace vk {
namespace {

std::string Shown(const std::string &name)
{
    return PrintableName(name);
}

// Holds the state of one walk: the ancestors on the current path, the number of folders entered
// and the least package size so far. It writes its results straight into the caller's WalkSummary.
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

    void WalkRoot(const platform::PathStatus &root, const std::string &shownName)
    {
        m_Ancestors.push_back(root.identity);
        // The root counts as the first folder entered.
        m_FoldersEntered = 1;
        WalkFolder(m_Walk.base, shownName);
    }

private:
    [[nodiscard]] bool Ended() const { return m_Walk.stopped || m_Walk.halted; }

    // Records a problem unless the walk is halted; the kMaxWalkProblems-th problem also halts, so
    // a full list holds that many sentences plus the halting one.
    void Problem(std::string sentence)
    {
        if (m_Walk.halted)
            return;
        m_Walk.problems.push_back(std::move(sentence));
        if (m_Walk.problems.size() == kMaxWalkProblems)
            Halt(std::to_string(kMaxWalkProblems)
                 + " files cannot be packed, the most a build reports; it looked no further");
    }

    // A limit of the package is reached: nothing after this point could make a package.
    void Halt(std::string sentence)
    {
        m_Walk.problems.push_back(std::move(sentence));
        m_Walk.halted = true;
    }

    void WalkFolder(const std::string &folder, const std::string &shownName)
    {
        std::vector<std::string> names;
        if (const platform::Status listed = m_Files.ListFolder(folder, &names); !listed.ok()) {
            Problem("cannot list " + shownName + ": " + platform::ErrorText(listed.error()));
            return;
        }
        for (const std::string &name : names) {
            // Checked before each entry so that a stop or halt set deep in a subfolder also ends
            // every enclosing loop.
            if (Ended())
                return;
            const std::string path = folder + name;
            // folder always begins with base and ends with '/', so this is the path below the
            // source folder, such as "img/a.png".
            const std::string entryName = path.substr(m_Walk.base.size());
            // An excluded entry is never stat'ed, so an excluded folder is not entered and an
            // excluded file raises no problem.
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
                Problem(Shown(entryName) + " is a " + status.specialKind
                        + ", not a file; it cannot be packed");
                break;
            case platform::PathKind::Missing:
                Problem("cannot read " + Shown(entryName) + ": "
                        + platform::ErrorText(status.error));
                break;
            }
        }
    }

    void WalkSubfolder(const std::string &path, const std::string &entryName,
                       const platform::PathStatus &status)
    {
        // A link back to a folder on the current path would nest the tree in itself forever. A
        // folder reached by two other routes is walked under both names: a site may use both.
        if (std::find(m_Ancestors.begin(), m_Ancestors.end(), status.identity) != m_Ancestors.end())
            return;
        // Incremented before the check, so the folder that would be number kMaxFoldersEntered + 1
        // halts the walk and is not listed.
        if (++m_FoldersEntered > kMaxFoldersEntered) {
            Halt("the walk reached " + Shown(entryName) + " after "
                 + std::to_string(kMaxFoldersEntered)
                 + " folders, the most a build enters; links in the source folder lead too far "
                   "(into a system folder, or to the same folders by many routes)");
            return;
        }
        // Pushed only while the subfolder is walked, so m_Ancestors is exactly the current path
        // and memory grows with depth.
        m_Ancestors.push_back(status.identity);
        WalkFolder(path + "/", Shown(entryName));
        m_Ancestors.pop_back();
    }

    void AddFile(const std::string &path, const std::string &entryName,
                 const platform::PathStatus &status)
    {
        // Checked first, so a skipped file is left out silently even when it would fail a later
        // check.
        const std::vector<platform::FileIdentity> &skip = m_Options.skip;
        if (std::find(skip.begin(), skip.end(), status.identity) != skip.end())
            return;
        const std::string name = Shown(entryName);
        // A backslash, size or read problem lets the walk go on. A path too long, a file too many
        // or a package too large halts it.
        if (entryName.find('\\') != std::string::npos) {
            Problem(name
                    + ": the name holds a backslash, which a package reads as a folder "
                      "separator; rename the file");
            return;
        }
        if (entryName.size() > kMaxEntryNameLength) {
            Halt(name + ": the path is " + std::to_string(entryName.size())
                 + " bytes long; a package holds paths of at most "
                 + std::to_string(kMaxEntryNameLength) + " bytes");
            return;
        }
        if (status.size > kMaxEntrySize) {
            Problem(name + " is " + std::to_string(status.size)
                    + " bytes; a package holds files of at most " + std::to_string(kMaxEntrySize)
                    + " bytes (4 GiB less 14)");
            return;
        }
        // With probeReadable off, the error is 0 and the file is not opened.
        if (const int error =
                    m_Options.probeReadable ? platform::ProbeReadable(m_Files, path).error() : 0) {
            Problem("cannot read " + name + ": " + platform::ErrorText(error));
            return;
        }
        // Tested before counting, so exactly kMaxPackageFiles files are accepted and the next one
        // halts the walk.
        if (m_Walk.fileCount == kMaxPackageFiles) {
            Halt(name + ": the source folder holds more than " + std::to_string(kMaxPackageFiles)
                 + " files, the most a package holds");
            return;
        }
        // Summed before the test; once the sum is over the limit the walk halts, so the excess is
        // never used later.
        m_LeastBytes += LeastEntryBytes(entryName, status.size);
        if (m_LeastBytes > kMaxPackageOffset) {
            Halt(name + ": with it the package would pass 4 GiB, the most a package holds");
            return;
        }
        // Only a file that passed every check is counted and visited; a visitor returning false
        // still leaves it counted.
        ++m_Walk.fileCount;
        m_Walk.totalBytes += status.size;
        if (m_Visit && !m_Visit({entryName, status.size}, path))
            m_Walk.stopped = true;
    }

    WalkSummary &m_Walk;
    const WalkOptions &m_Options;
    const SourceVisitor &m_Visit;
    platform::FileSystem &m_Files;
    std::vector<platform::FileIdentity> m_Ancestors;
    std::size_t m_FoldersEntered = 0;
    // What the package takes at least before its central directory: the index record first.
    std::uint64_t m_LeastBytes = LeastEntryBytes(kContentIndexName, kContentIndexHeadSize);
};

} // namespace

WalkSummary VisitSourceFolder(const std::string &sourceFolder, const WalkOptions &options,
                              const SourceVisitor &visit)
{
    WalkSummary walk;
    walk.base = sourceFolder;
    // One '/' is appended unless present, so "site" and "site/" give the same base, and an empty
    // folder becomes "/".
    if (walk.base.empty() || walk.base.back() != '/')
        walk.base += '/';
    platform::PathStatus root;
    (void)(options.fileSystem ? *options.fileSystem : platform::DefaultFileSystem())
            .Stat(walk.base, &root);
    // A root that is missing or not a folder gives a single problem and no walk, without setting
    // halted.
    if (root.kind != platform::PathKind::Folder) {
        walk.problems.push_back("cannot list the source folder " + Shown(sourceFolder) + ": "
                                + (root.kind == platform::PathKind::Missing
                                           ? platform::ErrorText(root.error)
                                           : std::string("not a folder")));
        return walk;
    }
    Walker walker(walk, options, visit);
    walker.WalkRoot(root, Shown(sourceFolder));
    return walk;
}

// Uses the real file system, probes readability and excludes nothing. Its visitor always
// continues, so the walk ends only when it is done or halted.
SourceWalk WalkSourceFolder(const std::string &sourceFolder,
                            const std::vector<platform::FileIdentity> &skip)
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
    walk.halted = summary.halted;
    return walk;
}

} // namespace vk
