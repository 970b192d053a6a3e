#include "zip/entry_pipeline.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/usable_cores.h"
#include "zip/entry_assembly.h"

namespace vk {
namespace {

// Encoded output moves from a worker to the writing thread in chunks of this size.
constexpr std::size_t kChunkSize = 64 * 1024;
// The entry being written may queue this many chunks beyond the budget: enough that its worker
// never waits for the writer while the writer writes the chunk before.
constexpr std::size_t kHeadChunks = 2;
// Entries queued or being encoded per worker: enough to keep workers busy on small files.
constexpr std::size_t kEntriesPerThread = 16;
// The longest a waiting thread goes without looking at the cancel flag.
constexpr auto kPoll = std::chrono::milliseconds(10);

// One entry on its way through the pipeline. The fields below `seed` are the worker's until it
// publishes them under the pipeline's mutex; the writing thread reads them under it.
struct Slot
{
    std::string name;
    std::string path;
    std::uint16_t method = 0;
    std::string entryName; // as the archive records it
    std::uint32_t seed = 0;
    ArchiveEntry entry; // the writing thread's

    bool opened = false;
    ArchiveResult openResult = ArchiveOk;
    platform::Status openFailure;
    EntryFacts facts;
    std::deque<std::vector<std::uint8_t>> chunks;
    bool done = false;
    EncodedData data;
};

} // namespace

struct CEntryPipeline::State
{
    State(ArchiveHandle *handle, PipelineOptions given)
        : writer(*handle->writer), options(std::move(given))
    {
    }

    ArchiveWriter &writer;
    const PipelineOptions options;
    unsigned threads = 1;
    std::size_t maxEntries = 1;

    std::mutex mutex;
    // Each waiter has its own condition, so that a change wakes only the threads it concerns: on
    // a tree of small files entries come and go by the thousand.
    std::condition_variable jobAdded; // workers wait for a job
    std::condition_variable entryMoved; // the writing thread waits for the oldest entry
    std::condition_variable roomMade; // workers wait for room in the budget
    std::deque<std::unique_ptr<Slot>> entries; // in order of the adds; front: written next
    std::deque<Slot *> jobs; // not yet taken by a worker
    std::size_t held = 0; // bytes allocated to all entries' queued chunks
    std::atomic<bool> stop{false}; // the workers are to end
    std::vector<std::thread> workers;

    ArchiveResult result = ArchiveOk;
    std::string failedName;
    ArchiveFailure failure;

    EntryEncoder::Hooks Hooks();
    bool Cancelled() const noexcept
    {
        return options.cancel && options.cancel->load(std::memory_order_relaxed);
    }
    bool Stopping() const noexcept { return stop.load(std::memory_order_relaxed) || Cancelled(); }
    // The two-thread compressor of a large file looks at one flag only, `stop`: a cancel seen by
    // the writing thread is passed on to it there.
    void PassOnCancel() noexcept
    {
        if (Cancelled())
            stop.store(true, std::memory_order_relaxed);
    }

    void Work();
    void Encode(Slot &slot, EntryEncoder &encoder);
    bool Push(Slot &slot, std::vector<std::uint8_t> &chunk);
    ArchiveResult AddHere(Slot &slot);
    ArchiveResult WriteOldest();
    ArchiveResult WriteAll();
    ArchiveResult Fail(const Slot &slot, ArchiveResult rc);
    void Join();
};

namespace {

// The worker's output for one entry: gathers chunks and queues them for the writing thread.
class SlotOutput final : public EntryOutput
{
public:
    using PushFn = bool (*)(void *, Slot &, std::vector<std::uint8_t> &);

    SlotOutput(Slot &slot, void *owner, PushFn push)
        : m_Slot(slot), m_Owner(owner), m_Push(push) { }

    bool Put(const std::uint8_t *bytes, std::size_t count) override
    {
        while (count != 0) {
            if (m_Chunk.capacity() < kChunkSize)
                m_Chunk.reserve(kChunkSize);
            const std::size_t n = std::min(count, kChunkSize - m_Chunk.size());
            m_Chunk.insert(m_Chunk.end(), bytes, bytes + n);
            bytes += n;
            count -= n;
            if (m_Chunk.size() == kChunkSize && !Flush())
                return false;
        }
        return true;
    }

    // Queues the last, partial chunk of the entry: cut to its size, so that thousands of small
    // files waiting their turn hold what they produced, not a chunk's room each.
    bool Flush()
    {
        if (m_Chunk.empty())
            return true;
        m_Chunk.shrink_to_fit();
        return m_Push(m_Owner, m_Slot, m_Chunk);
    }

private:
    Slot &m_Slot;
    void *m_Owner;
    PushFn m_Push;
    std::vector<std::uint8_t> m_Chunk;
};

} // namespace

EntryEncoder::Hooks CEntryPipeline::State::Hooks()
{
    EntryEncoder::Hooks hooks;
    hooks.stop = &stop;
    hooks.cancel = options.cancel;
    // A large file on a worker gets a second thread for its block coding: when it is the last
    // file (or the only one), the other cores would otherwise be idle.
    hooks.twoThreadDeflate = threads > 1;
    hooks.previous = writer.previous;
    if (options.bytesRead) {
        hooks.context = this;
        hooks.bytesRead = [](void *context, std::uint64_t count) {
            static_cast<State *>(context)->options.bytesRead(count);
        };
    }
    return hooks;
}

// Waits until the chunk may be queued: within the budget, or as one of the few chunks of the
// entry being written. False when the pipeline stops first.
bool CEntryPipeline::State::Push(Slot &slot, std::vector<std::uint8_t> &chunk)
{
    std::unique_lock lock(mutex);
    for (;;) {
        if (Stopping())
            return false;
        const bool oldest = entries.front().get() == &slot;
        if (held + chunk.capacity() <= options.memoryBudget
            || (oldest && slot.chunks.size() < kHeadChunks))
            break;
        roomMade.wait_for(lock, kPoll);
    }
    held += chunk.capacity();
    slot.chunks.push_back(std::move(chunk));
    chunk = {};
    entryMoved.notify_one();
    return true;
}

void CEntryPipeline::State::Encode(Slot &slot, EntryEncoder &encoder)
{
    ArchiveSource source;
    const ArchiveResult opened =
            OpenFileSource(source, writer.fileSystem, slot.path.c_str(), *writer.output);
    {
        std::lock_guard lock(mutex);
        slot.opened = true;
        slot.openResult = opened;
        slot.openFailure = source.failure;
        slot.facts = FactsOf(source);
        slot.done = opened != ArchiveOk;
        entryMoved.notify_one();
    }
    if (opened != ArchiveOk) {
        CloseSource(source);
        return;
    }
    SlotOutput output(slot, this, [](void *owner, Slot &s, std::vector<std::uint8_t> &chunk) {
        return static_cast<State *>(owner)->Push(s, chunk);
    });
    const char *password = writer.password.empty() ? nullptr : writer.password.c_str();
    EntryEncoder::Hooks hooks = Hooks();
    hooks.entryName = slot.entryName;
    EncodedData data = encoder.Encode(source, slot.method, password, slot.seed,
                                      CheckByteOf(slot.facts), output, hooks);
    CloseSource(source);
    if (!output.Flush())
        data.outputOk = false;
    std::lock_guard lock(mutex);
    slot.data = std::move(data);
    slot.done = true;
    entryMoved.notify_one();
}

void CEntryPipeline::State::Work()
{
    EntryEncoder encoder;
    for (;;) {
        Slot *slot = nullptr;
        {
            std::unique_lock lock(mutex);
            while (jobs.empty() && !stop.load(std::memory_order_relaxed))
                jobAdded.wait(lock);
            if (stop.load(std::memory_order_relaxed))
                return;
            slot = jobs.front();
            jobs.pop_front();
        }
        Encode(*slot, encoder);
    }
}

ArchiveResult CEntryPipeline::State::Fail(const Slot &slot, ArchiveResult rc)
{
    result = rc;
    failedName = slot.name;
    failure = writer.failure;
    Join();
    return rc;
}

// One thread: the same steps as AddFileEntry, with the pipeline's cancel flag and progress.
ArchiveResult CEntryPipeline::State::AddHere(Slot &slot)
{
    ArchiveSource &source = writer.source;
    writer.failure = {};
    if (const ArchiveResult rc =
                OpenFileSource(source, writer.fileSystem, slot.path.c_str(), *writer.output);
        rc != ArchiveOk) {
        writer.failure.status = source.failure;
        CloseSource(source);
        return Fail(slot, rc);
    }
    const EntryFacts facts = FactsOf(source);
    std::uint64_t headerPosition = 0;
    ArchiveResult rc = BeginEntry(writer, slot.entry, facts, headerPosition);
    if (rc == ArchiveOk) {
        SinkOutput output(writer);
        const char *password = writer.password.empty() ? nullptr : writer.password.c_str();
        EntryEncoder::Hooks hooks = Hooks();
        hooks.entryName = slot.entryName;
        const EncodedData data = writer.encoder.Encode(
                source, slot.entry.method, password, slot.seed, CheckByteOf(facts), output, hooks);
        rc = FinishEntry(writer, slot.entry, headerPosition, data);
    }
    CloseSource(source);
    if (rc != ArchiveOk)
        return Fail(slot, rc);
    if (options.entryWritten)
        options.entryWritten(slot.name, facts.expectedSize);
    return ArchiveOk;
}

// Writes the oldest entry as its chunks arrive.
ArchiveResult CEntryPipeline::State::WriteOldest()
{
    Slot &slot = *entries.front(); // only this thread adds or removes entries
    writer.failure = {};
    std::unique_lock lock(mutex);
    while (!slot.opened && !Cancelled())
        entryMoved.wait_for(lock, kPoll);
    PassOnCancel();
    if (!slot.opened) {
        lock.unlock();
        return Fail(slot, ArchiveCancelled);
    }
    const ArchiveResult opened = slot.openResult;
    const EntryFacts facts = slot.facts;
    if (opened != ArchiveOk) {
        writer.failure.status = slot.openFailure;
        lock.unlock();
        return Fail(slot, opened);
    }
    lock.unlock();
    std::uint64_t headerPosition = 0;
    if (const ArchiveResult rc = BeginEntry(writer, slot.entry, facts, headerPosition);
        rc != ArchiveOk)
        return Fail(slot, rc);
    for (;;) {
        std::vector<std::uint8_t> chunk;
        lock.lock();
        while (slot.chunks.empty() && !slot.done && !Cancelled())
            entryMoved.wait_for(lock, kPoll);
        PassOnCancel();
        if (slot.chunks.empty() && !slot.done) {
            lock.unlock();
            return Fail(slot, ArchiveCancelled);
        }
        if (slot.chunks.empty())
            break;
        chunk = std::move(slot.chunks.front());
        slot.chunks.pop_front();
        held -= chunk.capacity();
        roomMade.notify_all();
        lock.unlock();
        if (WriteBytes(writer, chunk.data(), chunk.size()) != chunk.size())
            return Fail(slot, OutputFailed(writer, ArchiveWriteFailed));
    }
    const EncodedData data = std::move(slot.data);
    lock.unlock();
    if (const ArchiveResult rc = FinishEntry(writer, slot.entry, headerPosition, data);
        rc != ArchiveOk)
        return Fail(slot, rc);
    const std::string name = std::move(slot.name); // the slot goes with the entry
    lock.lock();
    entries.pop_front();
    roomMade.notify_all(); // another entry is the oldest now
    lock.unlock();
    if (options.entryWritten)
        options.entryWritten(name, facts.expectedSize);
    return ArchiveOk;
}

ArchiveResult CEntryPipeline::State::WriteAll()
{
    while (!entries.empty()) {
        if (const ArchiveResult rc = WriteOldest(); rc != ArchiveOk)
            return rc;
    }
    return ArchiveOk;
}

void CEntryPipeline::State::Join()
{
    {
        std::lock_guard lock(mutex);
        stop.store(true, std::memory_order_relaxed);
        jobAdded.notify_all();
        roomMade.notify_all();
    }
    for (std::thread &worker : workers)
        worker.join();
    workers.clear();
}

CEntryPipeline::CEntryPipeline(ArchiveHandle *handle, PipelineOptions options)
    : m_State(std::make_unique<State>(handle, std::move(options)))
{
    State &s = *m_State;
    s.threads = s.options.threads != 0 ? s.options.threads : platform::UsableCores();
    s.maxEntries = s.threads * kEntriesPerThread;
    if (s.threads > 1) {
        s.workers.reserve(s.threads);
        for (unsigned i = 0; i < s.threads; ++i)
            s.workers.emplace_back([&s] { s.Work(); });
    }
}

CEntryPipeline::~CEntryPipeline()
{
    m_State->Join();
}

ArchiveResult CEntryPipeline::Add(const std::string &name, const std::string &path)
{
    State &s = *m_State;
    if (s.result != ArchiveOk)
        return s.result;
    auto slot = std::make_unique<Slot>();
    slot->name = name;
    slot->path = path;
    // An entry refused outright still comes after the entries before it: they are written
    // first, so that the failure reported is the first in order.
    ArchiveResult rc = s.writer.central.Count() + s.entries.size() >= kMaxArchiveEntries
            ? ArchiveBadArgument
            : PrepareEntry(s.writer, name.c_str(), slot->entry);
    if (rc == ArchiveOk && s.Cancelled())
        rc = ArchiveCancelled;
    if (rc != ArchiveOk) {
        if (const ArchiveResult earlier = s.WriteAll(); earlier != ArchiveOk)
            return earlier;
        s.writer.failure = {};
        return s.Fail(*slot, rc);
    }
    slot->method = slot->entry.method;
    slot->entryName = slot->entry.name;
    slot->seed = NextSeed(s.writer);
    if (s.workers.empty())
        return s.AddHere(*slot);
    while (s.entries.size() >= s.maxEntries) {
        if (const ArchiveResult earlier = s.WriteOldest(); earlier != ArchiveOk)
            return earlier;
    }
    std::lock_guard lock(s.mutex);
    s.jobs.push_back(slot.get());
    s.entries.push_back(std::move(slot));
    s.jobAdded.notify_one();
    return ArchiveOk;
}

ArchiveResult CEntryPipeline::Finish()
{
    State &s = *m_State;
    if (s.result != ArchiveOk)
        return s.result;
    const ArchiveResult rc = s.WriteAll();
    s.Join();
    return rc;
}

const std::string &CEntryPipeline::FailedName() const noexcept
{
    return m_State->failedName;
}

ArchiveFailure CEntryPipeline::Failure() const
{
    return m_State->failure;
}

unsigned CEntryPipeline::Threads() const noexcept
{
    return m_State->threads;
}

} // namespace vk
