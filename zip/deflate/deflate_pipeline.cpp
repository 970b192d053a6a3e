// One input deflated on the calling thread alone, or on two threads joined by two block records:
// the calling thread searches matches and fills one record while the coding thread codes the
// other. A block is coded exactly as it would be in place, so both ways write the same bytes.
#include "zip/deflate/deflate_pipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "zip/deflate/block_coder.h"
#include "zip/deflate/block_record.h"

namespace vk {

namespace {

constexpr int kRecords = 2;
// A thread waiting for the other looks at the cancel flag this often.
constexpr auto kCancelPoll = std::chrono::milliseconds(10);

struct RunState
{
    const DeflateIo *io = nullptr;

    // Touched by the calling thread only until the coding thread has been joined.
    std::uint64_t bytes_in = 0;
    bool read_failed = false;
    // Touched by the coding thread only (the calling thread when running alone).
    std::uint64_t bytes_out = 0;
    bool write_failed = false;

    std::atomic<bool> cancelled{false};

    // The hand-off. Record `n % kRecords` belongs to the finder while n >= consumed and
    // n - consumed < kRecords with n == produced, and to the coder while consumed < produced.
    std::mutex mutex;
    std::condition_variable changed;
    BlockRecord *records = nullptr;
    unsigned produced = 0;
    unsigned consumed = 0;
    bool finder_done = false; // no more records will come
    bool stop = false; // cancel or a failed write: both threads finish without more output

    bool CancelRequested()
    {
        if (io->cancel != nullptr && io->cancel->load(std::memory_order_relaxed))
            cancelled.store(true, std::memory_order_relaxed);
        return cancelled.load(std::memory_order_relaxed);
    }
};

int ReadInput(DeflateContext *context, std::uint8_t *destination, std::uint32_t capacity)
{
    auto &run = *static_cast<RunState *>(context->owner);
    if (run.read_failed)
        return 0;
    const std::int64_t n = run.io->read(run.io->user, destination, capacity);
    if (n < 0) {
        run.read_failed = true;
        return 0;
    }
    // A count above the capacity would be a fault of the reader; the window ends there.
    const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(n, capacity));
    run.bytes_in += count;
    return static_cast<int>(count);
}

void WriteOutput(void *owner, const std::uint8_t *bytes, std::uint32_t *size)
{
    auto &run = *static_cast<RunState *>(owner);
    if (*size == 0)
        return;
    if (!run.io->write(run.io->user, bytes, *size)) {
        run.write_failed = true;
        return; // the size stays: the compressor drops everything after
    }
    run.bytes_out += *size;
    *size = 0;
}

// Stops the finder's input: marking its output as failed makes it read no more, so it runs out
// the bytes already in its window and ends the stream.
void StopInput(DeflateContext &finder)
{
    finder.bits.out_failed = true;
}

// One thread: blocks are coded in place; a cancel drops all later output.
std::uint32_t FinishBlockInPlace(DeflateContext &context, const std::uint8_t *block,
                                 std::uint32_t stored_length, bool last) noexcept
{
    auto &run = *static_cast<RunState *>(context.owner);
    if (run.CancelRequested())
        StopInput(context);
    return ct_finish_block(context, block, stored_length, last);
}

// Two threads, the finder's side: waits for a free record, fills it, hands it over.
std::uint32_t HandOverBlock(DeflateContext &finder, const std::uint8_t *block,
                            std::uint32_t stored_length, bool last) noexcept
{
    auto &run = *static_cast<RunState *>(finder.owner);
    std::unique_lock lock(run.mutex);
    if (run.CancelRequested())
        run.stop = true;
    while (!run.stop && run.produced - run.consumed == kRecords) {
        run.changed.wait_for(lock, kCancelPoll);
        if (run.CancelRequested())
            run.stop = true;
    }
    if (run.stop) {
        lock.unlock();
        run.changed.notify_all();
        StopInput(finder);
        ct_reset_block(finder);
        return 0;
    }
    BlockRecord &record = run.records[run.produced % kRecords];
    lock.unlock();
    block_capture(record, finder, block, stored_length, last);
    lock.lock();
    ++run.produced;
    lock.unlock();
    run.changed.notify_all();
    return 0;
}

// Two threads, the coder's side: codes records in order until the last one, a stop, or the end
// of the finder's records.
void CodeBlocks(RunState &run, DeflateContext &coder)
{
    for (;;) {
        std::unique_lock lock(run.mutex);
        while (!run.stop && run.consumed == run.produced && !run.finder_done) {
            run.changed.wait_for(lock, kCancelPoll);
            if (run.CancelRequested())
                run.stop = true;
        }
        if (run.stop || run.consumed == run.produced)
            break;
        const BlockRecord &record = run.records[run.consumed % kRecords];
        lock.unlock();

        (void)block_code(coder, record);
        const bool last = record.last;
        const bool failed = coder.bits.out_failed;

        lock.lock();
        ++run.consumed;
        if (failed || run.CancelRequested())
            run.stop = true;
        const bool done = last || run.stop;
        lock.unlock();
        run.changed.notify_all();
        if (done)
            break;
    }
    run.changed.notify_all();
}

void StartStream(DeflateContext &context, RunState &run, int level)
{
    deflate_begin_entry(context);
    context.owner = &run;
    context.level = level;
    context.read_input = ReadInput;
    context.write_output = WriteOutput;
}

DeflateOutcome Outcome(const RunState &run, const char *failure)
{
    DeflateOutcome outcome;
    outcome.bytes_in = run.bytes_in;
    outcome.bytes_out = run.bytes_out;
    outcome.failure = failure;
    if (run.cancelled.load())
        outcome.status = DeflateStatus::Cancelled;
    else if (run.read_failed)
        outcome.status = DeflateStatus::ReadFailed;
    else if (run.write_failed)
        outcome.status = DeflateStatus::WriteFailed;
    else if (failure != nullptr)
        outcome.status = DeflateStatus::InternalError;
    return outcome;
}

DeflateOutcome RunOneThread(RunState &run, DeflateContext &z, std::uint8_t *output, int level)
{
    StartStream(z, run, level);
    z.end_block = FinishBlockInPlace;
    bits_init(z, output, kOutputBufferSize, true);
    ct_init(z, nullptr);
    match_init(z, level, nullptr);
    (void)deflate_stream(z);
    return Outcome(run, z.failure);
}

// Throws std::system_error, before anything is read, when the coding thread cannot be started.
DeflateOutcome RunTwoThreads(RunState &run, DeflateContext &finder, DeflateContext &coder,
                             BlockRecord *records, std::uint8_t *output, int level)
{
    StartStream(coder, run, level);
    bits_init(coder, output, kOutputBufferSize, true);
    ct_init(coder, nullptr);

    StartStream(finder, run, level);
    finder.end_block = HandOverBlock;
    // The finder never writes a bit: its blocks are coded on the coder.
    bits_init(finder, nullptr, 0, true);
    ct_init(finder, nullptr);

    run.records = records;
    std::thread coding([&run, &coder] { CodeBlocks(run, coder); });

    match_init(finder, level, nullptr);
    (void)deflate_stream(finder);
    {
        std::lock_guard lock(run.mutex);
        run.finder_done = true;
    }
    run.changed.notify_all();
    coding.join();
    return Outcome(run, finder.failure != nullptr ? finder.failure : coder.failure);
}

} // namespace

CDeflatePipeline::CDeflatePipeline(int threads)
    : m_Threads(threads < 2 ? 1 : 2),
      m_Finder(deflate_alloc()),
      m_OutputBuffer(std::make_unique_for_overwrite<std::uint8_t[]>(kOutputBufferSize))
{
    if (m_Threads == 2) {
        m_Coder.reset(deflate_alloc());
        m_Records = std::make_unique_for_overwrite<BlockRecord[]>(kRecords);
    }
}

CDeflatePipeline::~CDeflatePipeline() = default;

DeflateOutcome CDeflatePipeline::Run(const DeflateIo &io, int level)
{
    if (m_Threads == 2) {
        RunState run;
        run.io = &io;
        try {
            return RunTwoThreads(run, *m_Finder, *m_Coder, m_Records.get(), m_OutputBuffer.get(),
                                 level);
        } catch (const std::system_error &) {
            // No thread to be had: the same stream on this thread alone. Nothing has been read
            // yet, since the thread is started first.
        }
    }
    RunState run;
    run.io = &io;
    return RunOneThread(run, *m_Finder, m_OutputBuffer.get(), level);
}

} // namespace vk
