// Turns one Build Request into one package: "<output>/<name>.vkpf", a ZIP archive encrypted with
// the fixed archive password, whose first entry is the index record and whose other entries are
// the files below the source folder; for token protection also the receipt "<output>/<name>.txt".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "packager/build_request.h"
#include "packager/date_value.h"
#include "packager/progress_ticker.h"
#include "packager/source_walk.h"
#include "platform/file_system.h"
#include "zip/archive_writer.h"
#include "zip/previous_package.h"

namespace vk {

// What a build left behind, so that a front end can tell a package at risk from none at all.
enum class MakeOutcome {
    NotBuilt, // no new package; an older one stands as it was, if there was one
    Built, // the new package stands under its name and is on disk
    // The new package stands under its name, but its folder could not be synced: a crash soon
    // after may lose the rename. FailureReason() says why.
    WrittenNotDurable,
};

class CContentMaker
{
public:
    using ProgressCallback = std::function<void(const BuildProgress &)>;
    // Creates the output the archive is written to; tests substitute outputs that fail on cue.
    // `path` is the temporary file's name, empty while the file has none.
    using OutputFactory = std::function<std::unique_ptr<ArchiveOutput>(const std::string &path)>;

    CContentMaker() = default;
    virtual ~CContentMaker() = default;

    // Builds the package. True when the archive was written completely and now stands under its
    // final name, on disk; false otherwise, with FailureReason() saying why and Outcome() telling
    // whether the new package stands all the same. Nothing is written when the
    // name or password is unusable or when any file below the source folder cannot be packed.
    // The new archive is written as an unnamed file (else under a temporary name) beside the
    // final one and renamed over it only once it is complete and on disk: a failed or killed
    // build leaves an older package as it was.
    // The receipt does not decide the result; see ReceiptProblem().
    [[nodiscard]] bool Make(const BuildRequest &request);
    // After Make: Built exactly when Make returned true.
    [[nodiscard]] MakeOutcome Outcome() const { return m_Outcome; }

    // After a failed Make: the first reason as a sentence a person can act on ("cannot read
    // images/logo.png: permission denied"), with a count of the further problems.
    [[nodiscard]] const std::string &FailureReason() const { return m_FailureReason; }
    // Every problem the failed build found, one sentence each.
    [[nodiscard]] const std::vector<std::string> &Problems() const { return m_Problems; }
    // After a token-protected Make whose package stands (Outcome() not NotBuilt) but whose receipt
    // was not written, or written but perhaps not yet on disk: why. An older receipt is left as it
    // was unless the new one took its place.
    [[nodiscard]] const std::string &ReceiptProblem() const { return m_ReceiptProblem; }

    [[nodiscard]] const std::string &ArchivePath() const { return m_ArchivePath; }
    // After Make: whether anything stood under the package's name before the build (or the build
    // could not tell, and touched nothing). Only then may a front end say of a failed build that
    // the package "is as it was".
    [[nodiscard]] bool OlderPackageExisted() const { return m_OlderPackageExisted; }
    [[nodiscard]] const std::string &ReceiptPath() const { return m_ReceiptPath; }

    // Asks a running Make to stop, from any thread (or a signal handler: it only sets an atomic
    // flag): every thread of the build stops within a few milliseconds, and Make ends as a
    // failure that leaves an older package and receipt as they were and no temporary file. A
    // request made before Make starts cancels that Make at once; a maker is meant for one build.
    void RequestCancel() noexcept { m_CancelRequested.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool CancelRequested() const noexcept
    {
        return m_CancelRequested.load(std::memory_order_relaxed);
    }

    // Called once the files are checked (0 files done), then while files are packed at least
    // every 100 ms of work (files done counts the entries written, bytes done the bytes read),
    // and once at the end with every file done. Calls come from any thread of the build, never
    // two at once.
    void SetProgressCallback(ProgressCallback callback) { m_Progress = std::move(callback); }
    void SetOutputFactory(OutputFactory factory) { m_OutputFactory = std::move(factory); }
    // The options' file system is replaced by the maker's own (SetFileSystem).
    void SetArchiveOptions(ArchiveOptions options) { m_ArchiveOptions = std::move(options); }
    // Every file-system call of the build (the walk, the sources, the package file, its link,
    // rename and sync, the receipt) goes through `fileSystem`, which must outlive the maker.
    // The real file system unless set.
    void SetFileSystem(platform::FileSystem &fileSystem) { m_FileSystem = &fileSystem; }
    // Threads that compress and encrypt: 0 (the default) one per core the process may use, 1 all
    // on the thread that calls Make. The package's bytes do not depend on it.
    void SetThreads(unsigned threads) { m_Threads = threads; }
    // Paths below the source folder left out of the package (both walks); none by default.
    void SetExclusion(ExclusionPredicate exclude) { m_Exclude = std::move(exclude); }
    // With reuse (the default), a deflated file whose name, size, modification time and CRC-32
    // are those recorded in the older package of the name keeps its compressed stream from there,
    // once that stream is proven to inflate to the file's content; the package's bytes are the
    // same as without. An older package that cannot be read only costs time.
    void SetReuse(bool reuse) { m_Reuse = reuse; }
    // After Make: how many files took their compressed data from the older package.
    [[nodiscard]] std::size_t ReusedFiles() const { return m_ReusedFiles; }

private:
    MakeOutcome BuildArchive(const std::string &sourceFolder, const std::string &archivePath);
    // Checks and counts every file below `folder` before anything is written (see
    // VisitSourceFolder); AddFiles then walks again and adds them in the same order. Two walks
    // keep memory to the depth of the tree, whatever the number of files.
    void AddFolder(const std::string &folder, const std::vector<platform::FileIdentity> &skip);
    bool AddFiles(ArchiveHandle *handle);
    // Turns a failed add of the entry `entryName` into the build's failure.
    bool AddFailed(const std::string &entryName, ArchiveResult rc, const ArchiveFailure &failure);
    // Creates a file of a fresh temporary name in the output folder through `create` and stores
    // the name in `path`; a failure fails the build.
    bool NameFreshFile(const std::function<platform::Status(const std::string &)> &create,
                       std::string &path);
    bool WriteArchive(platform::WritableFile &file, const std::string &tempPath);
    // "cannot write out/p.vkpf: no space left on device": the package's own name, whatever
    // temporary file the bytes were going to.
    std::string WriteProblem(const ArchiveFailure &failure) const;
    void WriteTokenReceipt();
    // A failure found while building: "The package was not built: <problem>."
    bool Fail(std::string problem);
    // Input refused before anything was touched; `sentence` is the whole reason.
    bool Refuse(std::string sentence);
    // True, after recording the failure, when a cancel was requested.
    bool StopIfCancelled();

    DateValue m_Expiry;
    std::int32_t m_TokenProtected = 0;
    std::string m_ViewerPassword;

    std::string m_ArchivePath;
    std::string m_ReceiptPath;
    std::string m_OutputFolder;
    std::string m_SourceFolder;
    std::vector<platform::FileIdentity> m_Skip;
    WalkSummary m_Totals;
    std::vector<std::uint64_t> m_NameHashes; // of the first walk's entry names, in order
    std::string m_FailureReason;
    std::vector<std::string> m_Problems;
    std::string m_ReceiptProblem;
    MakeOutcome m_Outcome = MakeOutcome::NotBuilt;
    bool m_OlderPackageExisted = false;

    ProgressCallback m_Progress;
    std::atomic<bool> m_CancelRequested{false};
    OutputFactory m_OutputFactory;
    ArchiveOptions m_ArchiveOptions;
    platform::FileSystem *m_FileSystem = &platform::DefaultFileSystem();
    unsigned m_Threads = 0;
    ExclusionPredicate m_Exclude;
    bool m_Reuse = true;
    std::size_t m_ReusedFiles = 0;
    std::unique_ptr<PreviousPackage> m_Previous; // during a build, when there is one to read
};

// The password every package is encrypted with; the viewer knows it, the author never sees it.
inline constexpr const char *kArchivePassword = "quorin8352";

} // namespace vk
