#include "packager/content_maker.h"

#include <random>

#include "packager/archive_name.h"
#include "packager/content_index.h"
#include "packager/request_validation.h"
#include "platform/durable_file.h"
#include "platform/path_status.h"
#include "platform/unnamed_file.h"

namespace vk {
namespace {

std::string JoinPath(const std::string &folder, const std::string &name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

FileKey KeyOf(const platform::PathStatus &status)
{
    return {status.device, status.inode};
}

std::string Hex(std::uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// FNV-1a: tells whether the second walk meets the names of the first, in the same order, without
// keeping the names themselves.
std::uint64_t NameHash(const std::string &name)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return hash;
}

} // namespace

bool CContentMaker::Fail(std::string reason)
{
    if (m_Problems.empty())
        m_Problems.push_back(reason);
    m_FailureReason = "The package was not built: " + m_Problems.front();
    if (m_Problems.size() > 1)
        m_FailureReason += " (and " + std::to_string(m_Problems.size() - 1) + " more "
                + (m_Problems.size() == 2 ? "problem" : "problems") + ")";
    m_FailureReason += ".";
    return false;
}

bool CContentMaker::Refuse(std::string sentence)
{
    m_Problems = {sentence};
    m_FailureReason = std::move(sentence);
    return false;
}

bool CContentMaker::StopIfCancelled()
{
    if (!CancelRequested())
        return false;
    m_Problems = {"the build was cancelled"};
    Fail({});
    return true;
}

bool CContentMaker::Make(const BuildRequest &request)
{
    m_Expiry = request.Expires ? request.ExpiryDate : DateValue{};
    m_TokenProtected = request.Protection;
    m_ViewerPassword.clear();
    if (request.Protection == 0)
        m_ViewerPassword = request.ViewerPassword;
    m_FailureReason.clear();
    m_Problems.clear();
    m_ReceiptProblem.clear();
    m_ReceiptPath.clear();
    m_Totals = {};

    // Refused before anything is written. An empty folder would silently mean "/": the whole
    // file system as source, or the root as output.
    if (request.SourceFolder.empty())
        return Refuse(kNoSourceFolderText);
    if (request.OutputFolder.empty())
        return Refuse(kNoOutputFolderText);
    // The name must make a file name here and on Windows, and the index record has room for
    // 112 password bytes, which are never cut.
    if (request.ArchiveName.empty())
        return Refuse(kNoArchiveNameText);
    if (auto problem = ArchiveNameProblem(request.ArchiveName))
        return Refuse(*problem);
    if (auto problem = ViewerPasswordProblem(m_ViewerPassword))
        return Refuse(*problem);

    m_OutputFolder = request.OutputFolder;
    m_ArchivePath = JoinPath(request.OutputFolder, request.ArchiveName + ".vkpf");
    const bool ok = BuildArchive(request.SourceFolder, m_ArchivePath);
    if (ok && request.Protection != 0)
        WriteTokenReceipt();
    return ok;
}

bool CContentMaker::BuildArchive(const std::string &sourceFolder, const std::string &archivePath)
{
    std::vector<FileKey> skip;
    const platform::PathStatus existing = platform::StatPath(archivePath);
    if (existing.kind == platform::PathKind::Folder || existing.kind == platform::PathKind::Special)
        return Fail("cannot replace " + archivePath
                    + ": something other than a file has that name");
    // The older package of this name is replaced, not packed into its successor.
    if (existing.kind == platform::PathKind::RegularFile)
        skip.push_back(KeyOf(existing));

    // The new package starts as an unnamed file in the output folder, so that a build ended
    // early by anything (a failure, Ctrl+C, kill -9, a crash) leaves nothing behind; it gets a
    // temporary name only when complete and on disk, and is then renamed over the final one.
    // Where the file system has no unnamed files, it lives under the temporary name throughout.
    platform::UnnamedFile unnamed(m_OutputFolder);
    std::string tempPath;
    if (!unnamed.IsOpen()) {
        if (!NameFreshFile(platform::CreateNewFile, tempPath))
            return false;
        skip.push_back(KeyOf(platform::StatPath(tempPath)));
    }

    AddFolder(sourceFolder, skip);
    bool ok = m_Totals.problems.empty();
    if (StopIfCancelled()) {
        ok = false;
    } else if (!ok) {
        m_Problems = m_Totals.problems;
        Fail({});
    } else {
        ok = WriteArchive(unnamed.IsOpen() ? CreateFileOutputOn(unnamed.Duplicate())
                                           : CreateFileOutput(tempPath.c_str()),
                          tempPath);
    }
    if (ok) {
        if (const int error = unnamed.IsOpen() ? unnamed.Sync() : platform::SyncFile(tempPath))
            ok = Fail("cannot write the package to disk in " + m_OutputFolder + ": "
                      + platform::ErrorText(error));
    }
    if (ok && unnamed.IsOpen())
        ok = NameFreshFile([&](const std::string &path) { return unnamed.Link(path); }, tempPath);
    if (ok) {
        if (const int error = platform::ReplaceFile(tempPath, archivePath))
            ok = Fail("cannot replace " + archivePath + ": " + platform::ErrorText(error));
    }
    if (!ok) {
        if (!tempPath.empty())
            (void)platform::RemoveFile(tempPath);
        return false;
    }
    if (const int error = platform::SyncFolder(m_OutputFolder))
        return Fail("the package " + archivePath
                    + " may not survive a crash: " + platform::ErrorText(error));
    return true;
}

void CContentMaker::AddFolder(const std::string &folder, const std::vector<FileKey> &skip)
{
    m_SourceFolder = folder;
    m_Skip = skip;
    m_NameHashes.clear();
    m_Totals = VisitSourceFolder(folder, {skip, true, m_Exclude},
                                 [&](const SourceFile &file, const std::string &) {
                                     m_NameHashes.push_back(NameHash(file.entryName));
                                     return !CancelRequested();
                                 });
}

bool CContentMaker::NameFreshFile(const std::function<int(const std::string &)> &create,
                                  std::string &path)
{
    // A random name beside the final one: the rename at the end stays within one file system.
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        path = JoinPath(m_OutputFolder, ".vkpf-" + Hex(random()) + ".tmp");
        const int error = create(path);
        if (error == 0)
            return true;
        if (error != EEXIST || attempt == 100) {
            path.clear();
            return Fail("cannot create a file in " + m_OutputFolder + ": "
                        + platform::ErrorText(error));
        }
    }
}

bool CContentMaker::WriteArchive(std::unique_ptr<ArchiveOutput> output, const std::string &tempPath)
{
    ArchiveHandle *handle =
            CreateArchiveOn(m_OutputFactory ? m_OutputFactory(tempPath) : std::move(output),
                            kArchivePassword, m_ArchiveOptions);
    if (!handle)
        return Fail("cannot create the package in " + m_OutputFolder);

    const auto index = BuildContentIndex(m_Expiry, m_TokenProtected, m_ViewerPassword);
    bool ok = index.has_value();
    if (ok
        && AddMemoryEntry(handle, kContentIndexName, index->area.data(), index->size) != ArchiveOk)
        ok = Fail("cannot write the package in " + m_OutputFolder
                  + ": writing failed (is the disk full?)");
    if (ok && m_Progress)
        m_Progress({0, m_Totals.fileCount, 0, m_Totals.totalBytes, {}});
    if (ok)
        ok = AddFiles(handle);
    // The writer is released by the close in every case; only a clean close makes a package.
    const ArchiveResult closed = CloseArchive(handle);
    if (ok && closed != ArchiveOk)
        ok = Fail("cannot write the package in " + m_OutputFolder
                  + ": finishing the archive failed (is the disk full?)");
    return ok;
}

bool CContentMaker::AddFiles(ArchiveHandle *handle)
{
    BuildProgress progress{0, m_Totals.fileCount, 0, m_Totals.totalBytes, {}};
    bool added = true;
    // Every file was checked by the first walk; the writer's own open finds what changed since.
    const WalkSummary walk = VisitSourceFolder(
            m_SourceFolder, {m_Skip, false, m_Exclude},
            [&](const SourceFile &file, const std::string &path) {
                if (StopIfCancelled()) {
                    added = false;
                    return false;
                }
                const std::size_t at = progress.filesDone;
                if (at >= m_NameHashes.size() || m_NameHashes[at] != NameHash(file.entryName)) {
                    added = Fail("the source folder changed while the package was built (at "
                                 + file.entryName + "); build again");
                    return false;
                }
                added = AddFile(handle, file, path);
                if (added) {
                    ++progress.filesDone;
                    progress.bytesDone += file.size;
                    progress.entryName = file.entryName;
                    if (m_Progress)
                        m_Progress(progress);
                }
                return added;
            });
    if (!added)
        return false;
    if (!walk.problems.empty()) { // the tree changed between the two walks
        m_Problems = walk.problems;
        return Fail({});
    }
    if (progress.filesDone != m_NameHashes.size())
        return Fail("the source folder changed while the package was built (files were removed); "
                    "build again");
    return true;
}

bool CContentMaker::AddFile(ArchiveHandle *handle, const SourceFile &file, const std::string &path)
{
    switch (AddFileEntry(handle, file.entryName.c_str(), path.c_str())) {
    case ArchiveOk:
        return true;
    case ArchiveOpenFailed: {
        const int error = platform::ProbeReadable(path);
        return Fail("cannot read " + file.entryName + ": "
                    + (error == 0 ? std::string("it changed while the package was built")
                               : error == EINVAL ? std::string("it is no longer a file")
                                                 : platform::ErrorText(error)));
    }
    case ArchiveSizeChanged:
        return Fail(file.entryName + " changed size while it was packed; build again");
    case ArchiveBadArgument:
        return Fail(file.entryName
                    + " is beyond what a package holds (name length, size or number of files)");
    case ArchiveWriteFailed:
        return Fail("cannot write the package in " + m_OutputFolder + " while adding "
                    + file.entryName + " (is the disk full, or the archive over 4 GiB?)");
    default:
        return Fail("adding " + file.entryName + " failed");
    }
}

void CContentMaker::WriteTokenReceipt()
{
    m_ReceiptPath = m_ArchivePath.substr(0, m_ArchivePath.size() - 5) + ".txt";
    const platform::PathStatus archive = platform::StatPath(m_ArchivePath);
    int error = archive.error;
    if (archive.kind == platform::PathKind::RegularFile)
        error = platform::WriteWholeFile(m_ReceiptPath, std::to_string(archive.size));
    if (error != 0)
        m_ReceiptProblem = "The package was built, but its receipt " + m_ReceiptPath
                + " was not written: " + platform::ErrorText(error) + ".";
}

} // namespace vk
