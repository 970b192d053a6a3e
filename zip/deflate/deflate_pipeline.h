// Deflates one whole input into one raw deflate stream (RFC 1951), on the calling thread alone or
// with the match search split across threads. Both ways give the same bytes, the bytes the archive
// writer's compressor gives.
//
//     CDeflatePipeline deflater(2);            // once per worker; reused for every input
//     DeflateIo io{&entry, ReadEntry, WriteEntry, &cancelFlag};
//     DeflateOutcome outcome = deflater.Run(io);
//     if (outcome.status != DeflateStatus::Ok) ...
//
// With two threads or more, the input is cut into segments that workers parse at once; the
// calling thread reads, joins the segments' decisions where they agree and codes the blocks
// (trees, bits, and the caller's write, where output is encrypted and stored). This applies to
// the lazy levels 4 to 8; the greedy levels 1 to 3 run on the calling thread alone.
//
// Memory with two threads: about 4 MiB (see parallel_deflate.h), allocated when the object is
// made and reused; nothing is allocated per input or per block. One thread: one compressor
// context, about 364 KiB.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "zip/deflate/deflate.h"

namespace vk {

class CParallelDeflate;

// Sizes of the parallel parse; the defaults suit large inputs. Smaller segments make many
// segment boundaries in a small input (tests).
struct DeflatePipelineTuning
{
    std::uint32_t segment = 256u << 10; // input per segment (at least 1024)
    std::uint32_t overrun = 4096; // parsed past a segment's end to meet the next segment's parse
};

enum class DeflateStatus {
    Ok,
    Cancelled, // `cancel` was raised; the output so far is incomplete
    ReadFailed, // `read` returned a negative value
    WriteFailed, // `write` returned false; nothing was offered after it
    InternalError, // an internal check failed (DeflateOutcome::failure names it)
};

struct DeflateIo
{
    void *user = nullptr;
    // Copies up to `capacity` bytes of input to `destination`. Returns the count (short counts are
    // allowed and never change the stream), 0 at the end of the input, or a negative value when
    // reading failed, which ends the input and the stream with ReadFailed. Called only on the
    // thread that called Run, in order.
    std::int64_t (*read)(void *user, std::uint8_t *destination, std::uint32_t capacity) = nullptr;
    // Takes the next `size` bytes of the stream (size > 0; the bytes are valid during the call
    // only). Returns false when they cannot be written: nothing more is offered and the stream
    // ends with WriteFailed. Never runs at the same time as itself or as `read`; callers may
    // not rely on the thread it runs on.
    bool (*write)(void *user, const std::uint8_t *bytes, std::uint32_t size) = nullptr;
    // Raised from any thread to stop early; looked at between blocks, between reads and every
    // 10 ms while a thread waits for another. Null: never cancelled.
    const std::atomic<bool> *cancel = nullptr;
};

struct DeflateOutcome
{
    DeflateStatus status = DeflateStatus::Ok;
    std::uint64_t bytes_in = 0; // bytes that `read` returned
    std::uint64_t bytes_out = 0; // bytes that `write` accepted
    const char *failure = nullptr; // message of a failed internal check, or null
};

class CDeflatePipeline
{
public:
    // `threads` 1 runs everything on the calling thread; more parse segments on that many
    // worker threads (at most 8) while the calling thread reads, joins and codes.
    explicit CDeflatePipeline(int threads);
    CDeflatePipeline(int threads, const DeflatePipelineTuning &tuning);
    ~CDeflatePipeline();
    CDeflatePipeline(const CDeflatePipeline &) = delete;
    CDeflatePipeline &operator=(const CDeflatePipeline &) = delete;

    // Compresses everything `io.read` returns at `level` (1 to 8; the archive writer's is 8) and
    // hands the stream to `io.write`. Returns once the stream has ended, every byte has been
    // offered and every worker has stopped. One Run at a time per object.
    [[nodiscard]] DeflateOutcome Run(const DeflateIo &io, int level = 8);

private:
    DeflateContextPtr m_Context;
    std::unique_ptr<CParallelDeflate> m_Parallel; // null with one thread
    std::unique_ptr<std::uint8_t[]> m_OutputBuffer;
};

} // namespace vk
