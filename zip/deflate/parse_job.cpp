// Parsing one segment on a worker thread.
#include "zip/deflate/parse_job.h"

#include <algorithm>
#include <cstring>

namespace vk {

namespace {

// The finder's input: the buffer from the job's origin up to its input end.
int ReadJobInput(DeflateContext *context, std::uint8_t *destination, std::uint32_t capacity)
{
    auto &job = *static_cast<ParseJob *>(context->owner);
    const std::uint64_t left = job.input_end - job.read_position;
    auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, capacity));
    std::uint32_t done = 0;
    while (done < n) {
        const std::size_t at = job.read_position % job.ring_size;
        const std::size_t piece = std::min<std::size_t>(n - done, job.ring_size - at);
        std::memcpy(destination + done, job.ring + at, piece);
        done += static_cast<std::uint32_t>(piece);
        job.read_position += piece;
    }
    return static_cast<int>(n);
}

// Records every decision; stops at the first step at or after the job's stop position, or when
// the run is abandoned (looked at every few thousand steps).
class JobSink
{
public:
    explicit JobSink(ParseJob &job) : m_Job(job) { }

    bool AtStep(std::uint64_t position, const LazyState &) noexcept
    {
        if (position >= m_Job.stop)
            return true;
        if ((++m_Steps & 0xFFF) == 0 && m_Job.abort->load(std::memory_order_relaxed)) {
            m_Job.aborted = true;
            return true;
        }
        return false;
    }

    // Blocks are ended by the thread that joins the parses: no decision here ends one.
    bool Literal(std::uint64_t, std::uint8_t) noexcept
    {
        if (++m_Literals == parse_record::kRunMax) {
            Push(parse_record::Literals(m_Literals));
            m_Literals = 0;
        }
        return false;
    }

    bool Match(std::uint64_t, std::uint32_t length, std::uint32_t distance) noexcept
    {
        Push(parse_record::Match(m_Literals, length, distance));
        m_Literals = 0;
        return false;
    }

    void EndBlock() noexcept { }

    void Finish() noexcept
    {
        if (m_Literals != 0)
            Push(parse_record::Literals(m_Literals));
        m_Literals = 0;
    }

private:
    void Push(std::uint32_t record) noexcept
    {
        if (m_Job.count == m_Job.capacity) {
            m_Job.failure = "parse job: records full";
            return;
        }
        m_Job.records[m_Job.count++] = record;
    }

    ParseJob &m_Job;
    std::uint32_t m_Literals = 0;
    std::uint32_t m_Steps = 0;
};

} // namespace

void parse_job_run(ParseJob &job, DeflateContext &context) noexcept
{
    job.count = 0;
    job.failure = nullptr;
    job.aborted = false;
    const std::uint64_t origin = lazy_origin(job.start);
    job.read_position = origin;

    context.owner = &job;
    context.read_input = ReadJobInput;
    context.write_output = nullptr;
    context.end_block = nullptr;
    LazyFinder finder{&context, 0};
    lazy_begin(finder, job.level, origin, job.start);

    JobSink sink(job);
    LazyState state;
    const bool ended = lazy_run(finder, state, sink);
    sink.Finish();
    job.end = finder.Position();
    job.final_state = state;
    if (context.failure != nullptr)
        job.failure = context.failure;
    if (!ended && !job.aborted && job.last)
        job.failure = "parse job: stopped before the end";
}

} // namespace vk
