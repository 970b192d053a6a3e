// Adds files to an open archive with their data encoded on a pool of worker threads, while the
// calling thread writes the entries strictly in the order they were added. The archive comes out
// byte for byte as the same adds through AddFileEntry would make it, for any number of threads
// (the seeds of the encryption headers are drawn in the order of the adds).
//
// Threads: a fixed pool started by the constructor and joined by Finish, by a failure, or by the
// destructor. Each worker takes the next queued file (in the order of the adds), opens it, and
// encodes it into its entry's queue of chunks; the calling thread writes the oldest entry's
// chunks as they come. Memory: the chunks of all entries held at once stay within a budget,
// except that the oldest entry (the one being written) may always hold a few more: a file whose
// output exceeds the budget waits until its turn and then streams through.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "zip/archive_writer.h"

namespace vk {

struct PipelineOptions
{
    // Encoding threads; 0 means one per usable core. 1 encodes on the calling thread itself,
    // with no other thread started.
    unsigned threads = 0;
    // Bytes of encoded output all entries may hold in memory at once.
    std::size_t memoryBudget = 4u << 20;
    // Polled between blocks (at most every 16 KiB of input or output, and every 10 ms while a
    // thread waits): once set, every thread stops and the pending add or Finish returns
    // ArchiveCancelled. Not owned; may be null.
    const std::atomic<bool> *cancel = nullptr;
    // Called with each block's size as a source is read, on whichever thread reads it.
    std::function<void(std::uint64_t bytes)> bytesRead;
    // Called on the calling thread after each entry is written, in order, with its name (as
    // given to Add) and its size when opened.
    std::function<void(const std::string &name, std::uint64_t bytes)> entryWritten;
};

class CEntryPipeline
{
public:
    // `handle` must stay open until Finish has returned or the pipeline is destroyed, and must
    // not be used by anyone else meanwhile.
    CEntryPipeline(ArchiveHandle *handle, PipelineOptions options);
    // Stops and joins the workers; entries not yet written are dropped.
    ~CEntryPipeline();
    CEntryPipeline(const CEntryPipeline &) = delete;
    CEntryPipeline &operator=(const CEntryPipeline &) = delete;

    // Queues the file at `path` as entry `name`, writing earlier entries meanwhile when too many
    // wait. ArchiveOk, or the result of the first entry (in the order of the adds) that failed,
    // as AddFileEntry would have returned it; FailedName and Failure then tell which entry and
    // why, every thread has been joined, and later calls return the same result.
    [[nodiscard]] ArchiveResult Add(const std::string &name, const std::string &path);

    // Writes every queued entry and joins the workers. The archive is then ready to be closed.
    [[nodiscard]] ArchiveResult Finish();

    // The entry name (as given to Add) of the failed entry; empty before a failure.
    [[nodiscard]] const std::string &FailedName() const noexcept;
    [[nodiscard]] ArchiveFailure Failure() const;

    // Threads that encode (the calling thread counted when it is the only one).
    [[nodiscard]] unsigned Threads() const noexcept;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

} // namespace vk
