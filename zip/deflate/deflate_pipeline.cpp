// One input deflated on the calling thread alone, or with its match search split across
// threads (parallel_deflate.h). Both give the archive writer's bytes.
#include "zip/deflate/deflate_pipeline.h"

#include <algorithm>

#include "zip/deflate/block_coder.h"
#include "zip/deflate/parallel_deflate.h"

namespace vk {

namespace {

constexpr int kMostWorkers = 8;

struct RunState
{
    const DeflateIo *io = nullptr;
    std::uint64_t bytes_in = 0;
    bool read_failed = false;
    bool input_ended = false;
    std::uint64_t bytes_out = 0;
    bool write_failed = false;
    bool cancelled = false;

    bool CancelRequested()
    {
        if (io->cancel != nullptr && io->cancel->load(std::memory_order_relaxed))
            cancelled = true;
        return cancelled;
    }
};

// Fills the whole capacity unless the input ends: the window then slides at the same steps
// however the caller's reads are cut, and so the stream does not depend on them.
int ReadInput(DeflateContext *context, std::uint8_t *destination, std::uint32_t capacity)
{
    auto &run = *static_cast<RunState *>(context->owner);
    std::uint32_t done = 0;
    while (done < capacity && !run.input_ended) {
        const std::int64_t n = run.io->read(run.io->user, destination + done, capacity - done);
        if (n <= 0) {
            run.read_failed = n < 0;
            run.input_ended = true;
            break;
        }
        // A count above the capacity would be a fault of the reader; the window ends there.
        done += static_cast<std::uint32_t>(std::min<std::int64_t>(n, capacity - done));
    }
    run.bytes_in += done;
    return static_cast<int>(done);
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

// A cancel marks the output as failed: the compressor then reads no more, runs out the bytes
// already in its window without writing them, and ends.
std::uint32_t FinishBlockInPlace(DeflateContext &context, const std::uint8_t *block,
                                 std::uint32_t stored_length, bool last) noexcept
{
    auto &run = *static_cast<RunState *>(context.owner);
    if (run.CancelRequested())
        context.bits.out_failed = true;
    return ct_finish_block(context, block, stored_length, last);
}

DeflateOutcome RunOneThread(const DeflateIo &io, DeflateContext &z, std::uint8_t *output, int level)
{
    RunState run;
    run.io = &io;
    deflate_begin_entry(z);
    z.owner = &run;
    z.level = level;
    z.read_input = ReadInput;
    z.write_output = WriteOutput;
    z.end_block = FinishBlockInPlace;
    bits_init(z, output, kOutputBufferSize, true);
    ct_init(z, nullptr);
    // A cancel raised before the start reads nothing.
    if (run.CancelRequested())
        z.bits.out_failed = true;
    match_init(z, level, nullptr);
    (void)deflate_stream(z);

    DeflateOutcome outcome;
    outcome.bytes_in = run.bytes_in;
    outcome.bytes_out = run.bytes_out;
    outcome.failure = z.failure;
    if (run.cancelled)
        outcome.status = DeflateStatus::Cancelled;
    else if (run.read_failed)
        outcome.status = DeflateStatus::ReadFailed;
    else if (run.write_failed)
        outcome.status = DeflateStatus::WriteFailed;
    else if (z.failure != nullptr)
        outcome.status = DeflateStatus::InternalError;
    return outcome;
}

// The parallel parse relies on every position being inserted into the hash chains, which holds
// for the lazy levels only.
bool SplitsSearch(int level)
{
    return level >= 4 && level <= 8;
}

} // namespace

CDeflatePipeline::CDeflatePipeline(int threads) : CDeflatePipeline(threads, DeflatePipelineTuning{})
{
}

CDeflatePipeline::CDeflatePipeline(int threads, const DeflatePipelineTuning &tuning)
    : m_Context(deflate_alloc()),
      m_OutputBuffer(std::make_unique_for_overwrite<std::uint8_t[]>(kOutputBufferSize))
{
    if (threads >= 2)
        m_Parallel = std::make_unique<CParallelDeflate>(std::min(threads, kMostWorkers), tuning);
}

CDeflatePipeline::~CDeflatePipeline() = default;

DeflateOutcome CDeflatePipeline::Run(const DeflateIo &io, int level)
{
    if (m_Parallel != nullptr && SplitsSearch(level))
        return m_Parallel->Run(io, level, m_OutputBuffer.get());
    return RunOneThread(io, *m_Context, m_OutputBuffer.get(), level);
}

} // namespace vk
