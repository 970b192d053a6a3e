// The calling thread reads, hands out segments, stitches their parses and codes the blocks;
// workers parse segments.
#include "zip/deflate/parallel_deflate.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "zip/deflate/block_stitcher.h"
#include "zip/deflate/parse_job.h"

namespace vk {

namespace {

// A waiting thread looks at the cancel flag this often.
constexpr auto kCancelPoll = std::chrono::milliseconds(10);
// Input a segment's finder sees past the position where it stops: one longest match that began
// just before and the lookahead a search needs, so that it never sees its input end early.
constexpr std::uint32_t kStopMargin = 1024;
static_assert(kStopMargin >= kMaxMatch + kMinLookahead);
constexpr std::uint32_t kReadChunk = 64 * 1024;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

enum class SlotState { Free, Queued, Running, Done };

struct Slot
{
    ParseJob job;
    SlotState state = SlotState::Free;
};

// Walks a segment's records for the positions at which its parse holds nothing back: its start
// and the end of every match.
class CleanPoints
{
public:
    CleanPoints(const ParseJob &job, std::size_t record, std::uint64_t position)
        : m_Job(&job), m_Record(record), m_Position(position)
    {
    }

    // Moves to the first clean point at or after `position`; true when it is exactly there.
    bool Reaches(std::uint64_t position)
    {
        while (m_Position < position && m_Record < m_Job->count) {
            const std::uint32_t record = m_Job->records[m_Record++];
            m_Position += parse_record::Span(record);
            m_Clean = parse_record::IsMatch(record);
        }
        return m_Position == position && m_Clean;
    }

    // The next clean point after the current one, or false at the end of the records.
    bool Next()
    {
        while (m_Record < m_Job->count) {
            const std::uint32_t record = m_Job->records[m_Record++];
            m_Position += parse_record::Span(record);
            if (parse_record::IsMatch(record)) {
                m_Clean = true;
                return true;
            }
        }
        return false;
    }

    std::uint64_t Position() const { return m_Position; }
    std::size_t Record() const { return m_Record; }

private:
    const ParseJob *m_Job;
    std::size_t m_Record;
    std::uint64_t m_Position;
    bool m_Clean = true; // the starting position is clean
};

} // namespace

class CParallelDeflate::Engine final : public BlockInput
{
public:
    Engine(int workers, const DeflatePipelineTuning &tuning)
        : m_Workers(std::max(workers, 1)),
          m_Segment(std::max<std::uint32_t>(tuning.segment, 1024)),
          m_Overrun(std::max<std::uint32_t>(tuning.overrun, 1)),
          m_SlotCount(static_cast<std::size_t>(m_Workers) + 2),
          // Room for every segment in flight, the single-thread window behind the stitched
          // position and a bridge's window ahead of it.
          m_RingSize(m_SlotCount * m_Segment + 3 * kWindowSize + m_Overrun + kStopMargin),
          m_Ring(std::make_unique_for_overwrite<std::uint8_t[]>(m_RingSize)),
          m_Scratch(std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize)),
          m_Slots(m_SlotCount),
          m_Bridge(deflate_alloc()),
          m_Coder(deflate_alloc())
    {
        const std::size_t capacity =
                parse_job_capacity(std::uint64_t{m_Segment} + m_Overrun + kStopMargin + kMaxMatch);
        for (Slot &slot : m_Slots) {
            slot.job.records = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
            slot.job.capacity = capacity;
        }
        for (int n = 0; n < m_Workers; ++n)
            m_WorkerContexts.emplace_back(deflate_alloc(DeflateMemory::Large));
    }

    ~Engine() { StopWorkers(); }

    DeflateOutcome Run(const DeflateIo &io, int level, std::uint8_t *output);

    // BlockInput.
    const std::uint8_t *Bytes(std::uint64_t from, std::uint32_t size) override;
    std::uint64_t WindowEnd(std::uint64_t base) override;
    bool BlockDone() override;

private:
    // Per run.
    void Reset(const DeflateIo &io, int level);
    Slot &SlotOf(std::uint64_t index) { return m_Slots[index % m_SlotCount]; }
    bool CancelRequested();
    bool Stopping() { return m_Stop || m_Coder->bits.out_failed || CancelRequested(); }

    // Reading and handing out segments (calling thread).
    std::uint64_t LowestNeeded() const;
    bool ReadSome();
    void CreateJobs();
    void StartWorkers();
    void StopWorkers();
    void WorkerLoop(std::size_t worker);
    bool WaitDone(std::uint64_t index);
    void Release(std::uint64_t index);
    bool EnsureRead(std::uint64_t position);

    // Stitching.
    void Stitch();
    void Consume(const ParseJob &job, std::size_t record, std::uint64_t position,
                 std::uint64_t until);
    struct Sync
    {
        bool found = false;
        std::uint64_t position = 0;
        std::size_t record = 0; // of the later segment
    };
    Sync FindSync(const ParseJob &earlier, std::size_t record, std::uint64_t position,
                  const ParseJob &later);
    // Continues the true parse at `start` in `state`; returns the sync with a later segment, or
    // none when the input ended (or the run stops).
    Sync Bridge(std::uint64_t start, LazyState state, std::uint64_t &target);
    static int ReadBridgeInput(DeflateContext *context, std::uint8_t *destination,
                               std::uint32_t capacity);
    static void WriteCoderOutput(void *owner, const std::uint8_t *bytes, std::uint32_t *size);
    void NoteFailure(const char *failure);
    // The loop tallies the input's last byte after its end, when it is a literal; the block end it
    // asks for then is ignored. Known once the input has ended, which it has by then.
    bool IsLastByte(std::uint64_t position) const
    {
        return m_InputEnded && position + 1 == m_Written;
    }

    // Fixed.
    const int m_Workers;
    const std::uint32_t m_Segment;
    const std::uint32_t m_Overrun;
    const std::size_t m_SlotCount;
    const std::size_t m_RingSize;
    std::unique_ptr<std::uint8_t[]> m_Ring;
    std::unique_ptr<std::uint8_t[]> m_Scratch;
    std::vector<Slot> m_Slots;
    std::vector<DeflateContextPtr> m_WorkerContexts;
    DeflateContextPtr m_Bridge; // bridges, and segments parsed here when no worker runs
    DeflateContextPtr m_Spare; // a segment parsed here while a bridge waits for it
    DeflateContextPtr m_Coder;

    // Per run. The calling thread owns everything but what the lock guards.
    const DeflateIo *m_Io = nullptr;
    int m_Level = 8;
    std::uint64_t m_Written = 0; // input read so far
    bool m_InputEnded = false;
    bool m_ReadFailed = false;
    bool m_WriteFailed = false;
    bool m_Cancelled = false;
    bool m_Stop = false;
    std::uint64_t m_BytesOut = 0;
    const char *m_Failure = nullptr;
    std::uint64_t m_StitchPin = 0; // the oldest input the calling thread still needs
    CBlockStitcher *m_Stitcher = nullptr;
    std::uint64_t m_BridgeRead = 0;
    bool m_Bridging = false;
    std::vector<std::thread> m_Threads;
    bool m_WorkersStarted = false;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // Guarded by m_Mutex: slot states and the job hand-out.
    std::uint64_t m_NextJob = 0; // the next segment to hand out
    bool m_LastCreated = false;
    std::uint64_t m_NextToTake = 0; // the next queued segment a worker takes
    bool m_Quit = false;
    std::atomic<bool> m_Abort{false};
};

void CParallelDeflate::Engine::Reset(const DeflateIo &io, int level)
{
    m_Io = &io;
    m_Level = level;
    m_Written = 0;
    m_InputEnded = false;
    m_ReadFailed = false;
    m_WriteFailed = false;
    m_Cancelled = false;
    m_Stop = false;
    m_BytesOut = 0;
    m_Failure = nullptr;
    m_StitchPin = 0;
    m_BridgeRead = 0;
    m_Bridging = false;
    m_WorkersStarted = false;
    m_NextJob = 0;
    m_LastCreated = false;
    m_NextToTake = 0;
    m_Quit = false;
    m_Abort.store(false);
    for (Slot &slot : m_Slots)
        slot.state = SlotState::Free;
}

bool CParallelDeflate::Engine::CancelRequested()
{
    if (!m_Cancelled && m_Io->cancel != nullptr && m_Io->cancel->load(std::memory_order_relaxed))
        m_Cancelled = true;
    return m_Cancelled;
}

void CParallelDeflate::Engine::NoteFailure(const char *failure)
{
    if (failure != nullptr && m_Failure == nullptr)
        m_Failure = failure;
}

// Under the lock.
std::uint64_t CParallelDeflate::Engine::LowestNeeded() const
{
    std::uint64_t low = m_StitchPin;
    for (const Slot &slot : m_Slots) {
        if (slot.state == SlotState::Queued || slot.state == SlotState::Running)
            low = std::min(low, lazy_origin(slot.job.start));
    }
    if (!m_LastCreated)
        low = std::min(low, lazy_origin(m_NextJob * m_Segment));
    return low;
}

// Reads one piece of input into the free part of the ring. False when nothing could be read:
// the input has ended, the ring is full, or the run stops.
bool CParallelDeflate::Engine::ReadSome()
{
    if (m_InputEnded || Stopping())
        return false;
    std::uint64_t low;
    {
        std::lock_guard lock(m_Mutex);
        low = LowestNeeded();
    }
    const std::uint64_t room = low + m_RingSize - m_Written;
    if (room == 0)
        return false;
    const std::size_t at = m_Written % m_RingSize;
    const auto capacity = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({room, m_RingSize - at, kReadChunk}));
    const std::int64_t n = m_Io->read(m_Io->user, m_Ring.get() + at, capacity);
    {
        std::lock_guard lock(m_Mutex);
        if (n < 0)
            m_ReadFailed = true;
        if (n <= 0)
            m_InputEnded = true;
        else
            m_Written += std::min<std::uint64_t>(static_cast<std::uint64_t>(n), capacity);
        CreateJobs();
    }
    m_Changed.notify_all();
    // Workers only for an input larger than one segment.
    if (!m_WorkersStarted && (m_NextJob > 1 || (m_NextJob == 1 && !m_LastCreated)))
        StartWorkers();
    return true;
}

// Under the lock. A segment is handed out once its input and a margin after its stop position
// have been read, or the input has ended; the segment that reaches the end runs to it.
void CParallelDeflate::Engine::CreateJobs()
{
    while (!m_LastCreated) {
        const std::uint64_t index = m_NextJob;
        Slot &slot = SlotOf(index);
        if (slot.state != SlotState::Free)
            return;
        const std::uint64_t start = index * m_Segment;
        const std::uint64_t stop = start + m_Segment + m_Overrun;
        const std::uint64_t needed = stop + kStopMargin;
        bool last;
        if (m_Written >= needed)
            last = false;
        else if (m_InputEnded)
            last = true;
        else
            return;
        ParseJob &job = slot.job;
        job.index = index;
        job.start = start;
        job.stop = last ? kNever : stop;
        job.input_end = last ? m_Written : needed;
        job.last = last;
        job.ring = m_Ring.get();
        job.ring_size = m_RingSize;
        job.level = m_Level;
        job.abort = &m_Abort;
        slot.state = SlotState::Queued;
        ++m_NextJob;
        m_LastCreated = last;
    }
}

void CParallelDeflate::Engine::StartWorkers()
{
    m_WorkersStarted = true;
    for (int n = 0; n < m_Workers; ++n) {
        try {
            m_Threads.emplace_back([this, n] { WorkerLoop(static_cast<std::size_t>(n)); });
        } catch (const std::system_error &) {
            // Fewer threads: the calling thread parses what no worker takes.
            break;
        }
    }
}

void CParallelDeflate::Engine::StopWorkers()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    m_Changed.notify_all();
    for (std::thread &thread : m_Threads)
        thread.join();
    m_Threads.clear();
}

void CParallelDeflate::Engine::WorkerLoop(std::size_t worker)
{
    DeflateContext &context = *m_WorkerContexts[worker];
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Changed.wait(lock, [this] {
            return m_Quit
                    || (m_NextToTake < m_NextJob
                        && SlotOf(m_NextToTake).state == SlotState::Queued);
        });
        if (m_Quit)
            return;
        Slot &slot = SlotOf(m_NextToTake++);
        slot.state = SlotState::Running;
        lock.unlock();
        parse_job_run(slot.job, context);
        lock.lock();
        slot.state = SlotState::Done;
        m_Changed.notify_all();
    }
}

// Waits until segment `index` is parsed, reading input meanwhile; parses it here when no worker
// will. False when the run stops.
bool CParallelDeflate::Engine::WaitDone(std::uint64_t index)
{
    for (;;) {
        if (Stopping())
            return false;
        const bool read = ReadSome();
        std::unique_lock lock(m_Mutex);
        Slot &slot = SlotOf(index);
        if (slot.job.index == index && slot.state == SlotState::Done) {
            NoteFailure(slot.job.failure);
            return true;
        }
        if (m_Threads.empty() && m_NextToTake < m_NextJob
            && SlotOf(m_NextToTake).state == SlotState::Queued) {
            Slot &next = SlotOf(m_NextToTake++);
            next.state = SlotState::Running;
            lock.unlock();
            // A bridge waiting for this segment keeps its own context.
            if (m_Bridging && m_Spare == nullptr)
                m_Spare.reset(deflate_alloc());
            parse_job_run(next.job, m_Bridging ? *m_Spare : *m_Bridge);
            lock.lock();
            next.state = SlotState::Done;
            continue;
        }
        if (!read)
            m_Changed.wait_for(lock, kCancelPoll);
    }
}

void CParallelDeflate::Engine::Release(std::uint64_t index)
{
    {
        std::lock_guard lock(m_Mutex);
        SlotOf(index).state = SlotState::Free;
        CreateJobs();
    }
    m_Changed.notify_all();
}

// Reads until `position` has been read or the input has ended. False when the run stops first.
bool CParallelDeflate::Engine::EnsureRead(std::uint64_t position)
{
    while (m_Written < position && !m_InputEnded) {
        if (Stopping())
            return false;
        if (!ReadSome()) {
            std::unique_lock lock(m_Mutex);
            m_Changed.wait_for(lock, kCancelPoll);
        }
    }
    return true;
}

const std::uint8_t *CParallelDeflate::Engine::Bytes(std::uint64_t from, std::uint32_t size)
{
    const std::size_t at = from % m_RingSize;
    if (at + size <= m_RingSize)
        return m_Ring.get() + at;
    const std::size_t first = m_RingSize - at;
    std::memcpy(m_Scratch.get(), m_Ring.get() + at, first);
    std::memcpy(m_Scratch.get() + first, m_Ring.get(), size - first);
    return m_Scratch.get();
}

std::uint64_t CParallelDeflate::Engine::WindowEnd(std::uint64_t base)
{
    (void)EnsureRead(base + kWindowSize);
    return std::min<std::uint64_t>(m_Written, base + kWindowSize);
}

bool CParallelDeflate::Engine::BlockDone()
{
    return Stopping();
}

void CParallelDeflate::Engine::WriteCoderOutput(void *owner, const std::uint8_t *bytes,
                                                std::uint32_t *size)
{
    auto &engine = *static_cast<Engine *>(owner);
    if (*size == 0)
        return;
    if (!engine.m_Io->write(engine.m_Io->user, bytes, *size)) {
        engine.m_WriteFailed = true;
        return; // the size stays: the coder drops everything after
    }
    engine.m_BytesOut += *size;
    *size = 0;
}

int CParallelDeflate::Engine::ReadBridgeInput(DeflateContext *context, std::uint8_t *destination,
                                              std::uint32_t capacity)
{
    auto &engine = *static_cast<Engine *>(context->owner);
    if (!engine.EnsureRead(engine.m_BridgeRead + capacity))
        return 0;
    const auto n = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(capacity, engine.m_Written - engine.m_BridgeRead));
    if (n != 0)
        std::memcpy(destination, engine.Bytes(engine.m_BridgeRead, n), n);
    engine.m_BridgeRead += n;
    return static_cast<int>(n);
}

// Items of `job` from `record` (which begins at `position`) up to position `until`, which ends
// a record, or to the end of the records.
void CParallelDeflate::Engine::Consume(const ParseJob &job, std::size_t record,
                                       std::uint64_t position, std::uint64_t until)
{
    CBlockStitcher &stitcher = *m_Stitcher;
    const std::uint8_t *const ring = m_Ring.get();
    for (; record < job.count && position < until && !stitcher.Stopped(); ++record) {
        const std::uint32_t r = job.records[record];
        const std::uint32_t literals = parse_record::LiteralCount(r);
        std::size_t at = position % m_RingSize;
        for (std::uint32_t n = 0; n < literals; ++n) {
            stitcher.Literal(position, ring[at], IsLastByte(position));
            ++position;
            if (++at == m_RingSize)
                at = 0;
        }
        if (parse_record::IsMatch(r)) {
            const std::uint32_t length = parse_record::Length(r);
            stitcher.Match(position, length, parse_record::Distance(r));
            position += length;
        }
        // Block bytes from the window base on; a bridge from here needs the 32 KiB before it.
        m_StitchPin = std::min(stitcher.WindowBase(), lazy_origin(position));
    }
}

CParallelDeflate::Engine::Sync CParallelDeflate::Engine::FindSync(const ParseJob &earlier,
                                                                  std::size_t record,
                                                                  std::uint64_t position,
                                                                  const ParseJob &later)
{
    CleanPoints mine(earlier, record, position);
    CleanPoints theirs(later, 0, later.start);
    do {
        const std::uint64_t point = mine.Position();
        if (point < later.start)
            continue;
        if (point > later.end)
            break;
        if (theirs.Reaches(point))
            return Sync{true, point, theirs.Record()};
    } while (mine.Next());
    return Sync{};
}

CParallelDeflate::Engine::Sync
CParallelDeflate::Engine::Bridge(std::uint64_t start, LazyState state, std::uint64_t &target)
{
    struct Sink
    {
        Engine &engine;
        LazyFinder &finder;
        std::uint64_t &target;
        CleanPoints points;
        Sync sync;
        bool stopped = false;

        bool AtStep(std::uint64_t position, const LazyState &state)
        {
            engine.m_StitchPin = std::min(finder.base, engine.m_Stitcher->WindowBase());
            if (engine.m_Stitcher->Stopped()) {
                stopped = true;
                return true;
            }
            if (!lazy_state_is_clean(state))
                return false;
            for (;;) {
                const ParseJob &job = engine.SlotOf(target).job;
                if (job.last || position < job.end)
                    break;
                engine.Release(target);
                ++target;
                if (!engine.WaitDone(target)) {
                    stopped = true;
                    return true;
                }
                const ParseJob &next = engine.SlotOf(target).job;
                points = CleanPoints(next, 0, next.start);
            }
            if (points.Reaches(position)) {
                sync = Sync{true, position, points.Record()};
                return true;
            }
            return false;
        }

        // The stitcher decides the block ends of the joined stream itself.
        bool Literal(std::uint64_t position, std::uint8_t byte)
        {
            engine.m_Stitcher->Literal(position, byte, engine.IsLastByte(position));
            return false;
        }

        bool Match(std::uint64_t position, std::uint32_t length, std::uint32_t distance)
        {
            engine.m_Stitcher->Match(position, length, distance);
            return false;
        }

        void EndBlock() { }
    };

    DeflateContext &z = *m_Bridge;
    LazyFinder finder{&z, 0};
    const std::uint64_t origin = lazy_origin(start);
    m_StitchPin = std::min(origin, m_Stitcher->WindowBase());
    m_BridgeRead = origin;
    z.owner = this;
    z.read_input = ReadBridgeInput;
    z.write_output = nullptr;
    z.end_block = nullptr;
    lazy_begin(finder, m_Level, origin, start);

    const ParseJob &first = SlotOf(target).job;
    Sink sink{*this, finder, target, CleanPoints(first, 0, first.start), Sync{}};
    m_Bridging = true;
    const bool ended = lazy_run(finder, state, sink);
    m_Bridging = false;
    NoteFailure(z.failure);
    return ended ? Sync{} : sink.sync;
}

void CParallelDeflate::Engine::Stitch()
{
    CBlockStitcher stitcher(*m_Coder, *this);
    m_Stitcher = &stitcher;
    std::uint64_t index = 0;
    std::size_t record = 0;
    std::uint64_t position = 0;
    for (;;) {
        if (!WaitDone(index))
            break;
        const ParseJob &job = SlotOf(index).job;
        if (job.last) {
            Consume(job, record, position, kNever);
            if (!stitcher.Stopped())
                stitcher.Finish(job.end);
            break;
        }
        if (!WaitDone(index + 1))
            break;
        const Sync sync = FindSync(job, record, position, SlotOf(index + 1).job);
        if (sync.found) {
            Consume(job, record, position, sync.position);
            Release(index);
            ++index;
            record = sync.record;
            position = sync.position;
            continue;
        }
        // The two parses never meet inside the later one's overrun: the true parse goes on from
        // where this segment's stopped.
        Consume(job, record, position, kNever);
        const std::uint64_t end = job.end;
        const LazyState state = job.final_state;
        Release(index);
        if (stitcher.Stopped())
            break;
        std::uint64_t target = index + 1;
        const Sync bridged = Bridge(end, state, target);
        if (stitcher.Stopped() || Stopping())
            break;
        if (!bridged.found) {
            stitcher.Finish(m_Written);
            break;
        }
        index = target;
        record = bridged.record;
        position = bridged.position;
    }
    m_Stitcher = nullptr;
}

DeflateOutcome CParallelDeflate::Engine::Run(const DeflateIo &io, int level, std::uint8_t *output)
{
    Reset(io, level);
    DeflateContext &coder = *m_Coder;
    deflate_begin_entry(coder);
    coder.owner = this;
    coder.level = level;
    coder.read_input = nullptr;
    coder.write_output = WriteCoderOutput;
    coder.end_block = nullptr;
    bits_init(coder, output, kOutputBufferSize, true);
    ct_init(coder, nullptr);

    Stitch();
    // Whatever a worker still parses is not needed.
    m_Abort.store(true);
    StopWorkers();

    DeflateOutcome outcome;
    outcome.bytes_in = m_Written;
    outcome.bytes_out = m_BytesOut;
    outcome.failure = m_Failure != nullptr ? m_Failure : coder.failure;
    if (m_Cancelled)
        outcome.status = DeflateStatus::Cancelled;
    else if (m_ReadFailed)
        outcome.status = DeflateStatus::ReadFailed;
    else if (m_WriteFailed)
        outcome.status = DeflateStatus::WriteFailed;
    else if (outcome.failure != nullptr)
        outcome.status = DeflateStatus::InternalError;
    return outcome;
}

CParallelDeflate::CParallelDeflate(int workers, const DeflatePipelineTuning &tuning)
    : m_Engine(std::make_unique<Engine>(workers, tuning))
{
}

CParallelDeflate::~CParallelDeflate() = default;

DeflateOutcome CParallelDeflate::Run(const DeflateIo &io, int level, std::uint8_t *output)
{
    return m_Engine->Run(io, level, output);
}

} // namespace vk
