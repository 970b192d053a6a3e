#include "packager/content_maker.h"

#include <cerrno>

#include "packager/archive_name.h"
#include "packager/content_index.h"
#include "packager/fresh_name.h"
#include "packager/request_validation.h"
#include "packager/token_receipt.h"
#include "text/printable_name.h"
#include "zip/entry_pipeline.h"

namespace vk {
namespace {

std::string Shown(const std::string &name)
{
    return PrintableName(name);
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
    m_ReusedFiles = 0;
    m_Outcome = MakeOutcome::NotBuilt;
    m_OlderPackageExisted = false;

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
    m_Outcome = BuildArchive(request.SourceFolder, m_ArchivePath);
    if (m_Previous)
        m_ReusedFiles = m_Previous->ProvenCount();
    m_Previous.reset();
    // A package that stands gets its receipt, even one not yet on disk: an older receipt would
    // describe a package that is gone.
    if (m_Outcome != MakeOutcome::NotBuilt && request.Protection != 0)
        WriteTokenReceipt();
    return m_Outcome == MakeOutcome::Built;
}

MakeOutcome CContentMaker::BuildArchive(const std::string &sourceFolder,
                                        const std::string &archivePath)
{
    platform::FileSystem &files = *m_FileSystem;
    std::vector<platform::FileIdentity> skip;
    platform::PathStatus existing;
    const platform::Status stat = files.Stat(archivePath, &existing);
    // Anything of the name, or a stat that cannot tell, is left untouched by a failed build.
    m_OlderPackageExisted = stat.ok() || stat.error() != ENOENT;
    if (!stat.ok() && stat.error() != ENOENT) {
        Fail("cannot replace " + Shown(archivePath) + ": " + platform::ErrorText(stat.error()));
        return MakeOutcome::NotBuilt;
    }
    if (existing.kind == platform::PathKind::Folder
        || existing.kind == platform::PathKind::Special) {
        Fail("cannot replace " + Shown(archivePath)
             + ": something other than a file has that name");
        return MakeOutcome::NotBuilt;
    }
    // The older package of this name is replaced, not packed into its successor.
    if (existing.kind == platform::PathKind::RegularFile)
        skip.push_back(existing.identity);
    // Opened before anything can replace it and held open to the end of the build, so that the
    // streams proven from it are read from the same file.
    m_Previous.reset();
    if (m_Reuse && existing.kind == platform::PathKind::RegularFile) {
        m_Previous = std::make_unique<PreviousPackage>();
        if (!m_Previous->Open(files, archivePath, kArchivePassword))
            m_Previous.reset();
    }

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
            return MakeOutcome::NotBuilt;
    }
    skip.push_back(file->Identity());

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
        return MakeOutcome::NotBuilt;
    }
    // The rename stands whatever happens now; only its durability is in question.
    if (const platform::Status synced = files.SyncFolder(m_OutputFolder); !synced.ok()) {
        m_FailureReason = "The package " + Shown(archivePath)
                + " was written but may not yet be on disk: cannot sync " + Shown(m_OutputFolder)
                + ": " + platform::ErrorText(synced.error()) + ".";
        m_Problems = {m_FailureReason};
        return MakeOutcome::WrittenNotDurable;
    }
    return MakeOutcome::Built;
}

void CContentMaker::AddFolder(const std::string &folder,
                              const std::vector<platform::FileIdentity> &skip)
{
    m_SourceFolder = folder;
    m_Skip = skip;
    m_NameHashes.clear();
    m_Totals = VisitSourceFolder(folder, {skip, true, m_FileSystem, m_Exclude},
                                 [&](const SourceFile &file, const std::string &) {
                                     m_NameHashes.push_back(NameHash(file.entryName));
                                     return !CancelRequested();
                                 });
}

bool CContentMaker::NameFreshFile(
        const std::function<platform::Status(const std::string &)> &create, std::string &path)
{
    const platform::Status created = CreateUnderFreshName(m_OutputFolder, create, &path);
    if (!created.ok())
        return Fail("cannot create a file in " + Shown(m_OutputFolder) + ": "
                    + platform::ErrorText(created.error()));
    return true;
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
    options.previous = m_Previous.get();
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
        m_Progress({0, m_Totals.fileCount, 0, m_Totals.totalBytes, {}});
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
    options.entryWritten = [&ticker](const std::string &name, std::uint64_t) {
        ticker.AddFile(name);
    };
    CEntryPipeline pipeline(handle, options);
    std::size_t visited = 0;
    bool added = true;
    bool mismatch = false;
    std::string mismatchName;
    // Every file was checked by the first walk; the writer's own open finds what changed since.
    const WalkSummary walk = VisitSourceFolder(
            m_SourceFolder, {m_Skip, false, m_FileSystem, m_Exclude},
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
    case ArchivePreviousChanged:
        if (error != 0)
            return Fail("cannot read the older package " + Shown(m_ArchivePath) + " again for "
                        + name + ": " + platform::ErrorText(error));
        return Fail("the older package " + Shown(m_ArchivePath) + " changed while " + name
                    + " was taken from it; build again");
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
    bool renamed = false;
    if (status.ok())
        status = WriteReceiptFile(files, m_OutputFolder, m_ReceiptPath, ReceiptText(archive.size),
                                  &renamed);
    if (status.ok())
        return;
    const std::string cause = platform::ErrorText(status.error());
    if (renamed)
        m_ReceiptProblem = "The receipt " + Shown(m_ReceiptPath)
                + " was written but may not yet be on disk: cannot sync " + Shown(m_OutputFolder)
                + ": " + cause + ".";
    else
        m_ReceiptProblem = "The package was built, but its receipt " + Shown(m_ReceiptPath)
                + " was not written: " + cause + ".";
}

} // namespace vk
