#include "packager/content_maker.h"

#include <cerrno>
#include <random>

#include "packager/archive_name.h"
#include "packager/content_index.h"
#include "packager/printable_name.h"
#include "packager/request_validation.h"
#include "zip/entry_pipeline.h"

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

std::string Shown(const std::string &name)
{
    return PrintableName(name);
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
    platform::FileSystem &files = *m_FileSystem;
    std::vector<FileKey> skip;
    platform::PathStatus existing;
    const platform::Status stat = files.Stat(archivePath, &existing);
    if (!stat.ok() && stat.error() != ENOENT)
        return Fail("cannot replace " + Shown(archivePath) + ": "
                    + platform::ErrorText(stat.error()));
    if (existing.kind == platform::PathKind::Folder || existing.kind == platform::PathKind::Special)
        return Fail("cannot replace " + Shown(archivePath)
                    + ": something other than a file has that name");
    // The older package of this name is replaced, not packed into its successor.
    if (existing.kind == platform::PathKind::RegularFile)
        skip.push_back(KeyOf(existing));

    // The new package starts as an unnamed file in the output folder, so that a build ended
    // early by anything (a failure, Ctrl+C, kill -9, a crash) leaves nothing behind; it gets a
    // temporary name only when complete and on disk, and is then renamed over the final one.
    // Where the file system has no unnamed files, it lives under the temporary name throughout.
    std::unique_ptr<platform::WritableFile> file;
    std::string tempPath;
    const bool unnamed = files.CreateUnnamed(m_OutputFolder, &file).ok();
    if (!unnamed) {
        file.reset();
        if (!NameFreshFile(
                    [&](const std::string &path) {
                        return files.CreateFile(path, platform::CreateMode::Exclusive, &file);
                    },
                    tempPath))
            return false;
    }
    skip.push_back({file->Identity().device, file->Identity().inode});

    AddFolder(sourceFolder, skip);
    bool ok = m_Totals.problems.empty();
    if (StopIfCancelled()) {
        ok = false;
    } else if (!ok) {
        m_Problems = m_Totals.problems;
        Fail({});
    } else {
        ok = WriteArchive(*file, tempPath);
    }
    if (ok) {
        if (const platform::Status synced = file->Sync(); !synced.ok())
            ok = Fail(WriteProblem({synced, false}));
    }
    if (ok && unnamed)
        ok = NameFreshFile([&](const std::string &path) { return file->Link(path); }, tempPath);
    if (ok) {
        if (const platform::Status closed = file->Close(); !closed.ok())
            ok = Fail(WriteProblem({closed, false}));
        file.reset();
    }
    if (ok) {
        if (const platform::Status renamed = files.Rename(tempPath, archivePath); !renamed.ok())
            ok = Fail("cannot replace " + Shown(archivePath) + ": "
                      + platform::ErrorText(renamed.error()));
    }
    if (!ok) {
        file.reset();
        if (!tempPath.empty())
            (void)files.Remove(tempPath);
        return false;
    }
    if (const platform::Status synced = files.SyncFolder(m_OutputFolder); !synced.ok())
        return Fail("the package " + Shown(archivePath)
                    + " may not survive a crash: " + platform::ErrorText(synced.error()));
    return true;
}

void CContentMaker::AddFolder(const std::string &folder, const std::vector<FileKey> &skip)
{
    m_SourceFolder = folder;
    m_Skip = skip;
    m_NameHashes.clear();
    m_Totals = VisitSourceFolder(folder, {skip, true, m_FileSystem},
                                 [&](const SourceFile &file, const std::string &) {
                                     m_NameHashes.push_back(NameHash(file.entryName));
                                     return !CancelRequested();
                                 });
}

bool CContentMaker::NameFreshFile(
        const std::function<platform::Status(const std::string &)> &create, std::string &path)
{
    // A random name beside the final one: the rename at the end stays within one file system.
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        path = JoinPath(m_OutputFolder, ".vkpf-" + Hex(random()) + ".tmp");
        const platform::Status created = create(path);
        if (created.ok())
            return true;
        if (created.error() != EEXIST || attempt == 100) {
            path.clear();
            return Fail("cannot create a file in " + Shown(m_OutputFolder) + ": "
                        + platform::ErrorText(created.error()));
        }
    }
}

std::string CContentMaker::WriteProblem(const ArchiveFailure &failure) const
{
    const std::string head = "cannot write " + Shown(m_ArchivePath) + ": ";
    if (failure.tooLarge)
        return head + "it would pass 4 GiB, the most a package holds";
    if (!failure.status.ok())
        return head + platform::ErrorText(failure.status.error());
    return head + "the output failed";
}

bool CContentMaker::WriteArchive(platform::WritableFile &file, const std::string &tempPath)
{
    ArchiveOptions options = m_ArchiveOptions;
    options.fileSystem = m_FileSystem;
    ArchiveHandle *handle =
            CreateArchiveOn(m_OutputFactory ? m_OutputFactory(tempPath) : BorrowFileOutput(file),
                            kArchivePassword, options);
    if (!handle)
        return Fail("cannot create the package in " + Shown(m_OutputFolder));

    const auto index = BuildContentIndex(m_Expiry, m_TokenProtected, m_ViewerPassword);
    bool ok = index.has_value();
    if (ok
        && AddMemoryEntry(handle, kContentIndexName, index->area.data(), index->size) != ArchiveOk)
        ok = Fail(WriteProblem(LastArchiveFailure(handle)));
    if (ok && m_Progress)
        m_Progress({0, m_Totals.fileCount, 0, m_Totals.totalBytes});
    if (ok)
        ok = AddFiles(handle);
    // The writer is released by the close in every case; only a clean close makes a package.
    ArchiveFailure failure;
    const ArchiveResult closed = CloseArchive(handle, nullptr, &failure);
    if (ok && closed != ArchiveOk)
        ok = Fail(WriteProblem(failure));
    return ok;
}

bool CContentMaker::AddFiles(ArchiveHandle *handle)
{
    ProgressTicker ticker(m_Progress, m_Totals.fileCount, m_Totals.totalBytes);
    PipelineOptions options;
    options.threads = m_Threads;
    options.cancel = &m_CancelRequested;
    options.bytesRead = [&ticker](std::uint64_t bytes) { ticker.AddBytes(bytes); };
    options.entryWritten = [&ticker](std::uint64_t) { ticker.AddFile(); };
    CEntryPipeline pipeline(handle, options);
    std::size_t visited = 0;
    bool added = true;
    bool mismatch = false;
    std::string mismatchName;
    // Every file was checked by the first walk; the writer's own open finds what changed since.
    const WalkSummary walk = VisitSourceFolder(
            m_SourceFolder, {m_Skip, false, m_FileSystem},
            [&](const SourceFile &file, const std::string &path) {
                if (StopIfCancelled()) {
                    added = false;
                    return false;
                }
                if (visited >= m_NameHashes.size()
                    || m_NameHashes[visited] != NameHash(file.entryName)) {
                    mismatch = true;
                    mismatchName = file.entryName;
                    return false;
                }
                ++visited;
                if (const ArchiveResult rc = pipeline.Add(file.entryName, path); rc != ArchiveOk)
                    added = AddFailed(pipeline.FailedName(), rc, pipeline.Failure());
                return added;
            });
    if (!added)
        return false;
    // The files queued before the walk stopped come first: a failure among them is the first.
    if (const ArchiveResult rc = pipeline.Finish(); rc != ArchiveOk)
        return AddFailed(pipeline.FailedName(), rc, pipeline.Failure());
    ticker.ReportNow();
    // An entry the walk could not stat or list is missing from the names that follow: its own
    // problem names the cause, where the mismatch it leads to would only say "changed".
    if (!walk.problems.empty()) {
        m_Problems = walk.problems;
        return Fail({});
    }
    if (mismatch)
        return Fail("the source folder changed while the package was built (at "
                    + Shown(mismatchName) + "); build again");
    if (visited != m_NameHashes.size())
        return Fail("the source folder changed while the package was built (files were removed); "
                    "build again");
    return true;
}

bool CContentMaker::AddFailed(const std::string &entryName, ArchiveResult rc,
                              const ArchiveFailure &failure)
{
    const std::string name = Shown(entryName);
    const int error = failure.status.error();
    switch (rc) {
    case ArchiveOk:
        return true;
    case ArchiveCancelled:
        StopIfCancelled();
        return false;
    case ArchiveOpenFailed:
        // No failed call: the writer refused the file because it is the package itself.
        if (error == 0)
            return Fail("cannot read " + name + ": it is the package being written");
        return Fail("cannot read " + name + ": "
                    + (error == EINVAL ? std::string("it is no longer a file")
                                       : platform::ErrorText(error)));
    case ArchiveReadFailed:
        return Fail("cannot read " + name + ": " + platform::ErrorText(error));
    case ArchiveSizeChanged:
        return Fail(name + " changed while it was packed; build again");
    case ArchiveBadArgument:
        return Fail(name
                    + " is beyond what a package holds (name length, size or number of files)");
    case ArchiveWriteFailed:
    case ArchiveSeekFailed:
        return Fail(WriteProblem(failure));
    default:
        return Fail("adding " + name + " failed");
    }
}

void CContentMaker::WriteTokenReceipt()
{
    platform::FileSystem &files = *m_FileSystem;
    m_ReceiptPath = m_ArchivePath.substr(0, m_ArchivePath.size() - 5) + ".txt";
    platform::PathStatus archive;
    platform::Status status = files.Stat(m_ArchivePath, &archive);
    // Written in place: a failure part way loses an older receipt of the name.
    std::unique_ptr<platform::WritableFile> receipt;
    if (status.ok())
        status = files.CreateFile(m_ReceiptPath, platform::CreateMode::Truncate, &receipt);
    if (status.ok()) {
        const std::string digits = std::to_string(archive.size);
        std::size_t written = 0;
        status = receipt->Write(digits.data(), digits.size(), &written);
        const platform::Status closed = receipt->Close();
        if (status.ok())
            status = closed;
    }
    if (!status.ok())
        m_ReceiptProblem = "The package was built, but its receipt " + Shown(m_ReceiptPath)
                + " was not written: " + platform::ErrorText(status.error()) + ".";
}

} // namespace vk
