// Deflates one whole input into one raw deflate stream (RFC 1951), on the calling thread alone or
// on two threads: the calling thread finds the matches of a block while a second thread codes the
// block before it (trees, bits, and the caller's write, where output is encrypted and stored).
// Both ways give the same bytes, the bytes the archive writer's compressor gives.
//
//     CDeflatePipeline deflater(2);            // once per worker; reused for every input
//     DeflateIo io{&entry, ReadEntry, WriteEntry, &cancelFlag};
//     DeflateOutcome outcome = deflater.Run(io);
//     if (outcome.status != DeflateStatus::Ok) ...
//
// Memory: two compressor contexts and two block records, about 1.1 MiB, allocated when the
// object is made and reused; nothing is allocated per input or per block.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "zip/deflate/deflate.h"

namespace vk {

struct BlockRecord;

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
    // allowed), 0 at the end of the input, or a negative value when reading failed, which ends the
    // input and the stream with ReadFailed. Called only on the thread that called Run, in order.
    std::int64_t (*read)(void *user, std::uint8_t *destination, std::uint32_t capacity) = nullptr;
    // Takes the next `size` bytes of the stream (size > 0; the bytes are valid during the call
    // only). Returns false when they cannot be written: nothing more is offered and the stream
    // ends with WriteFailed. With two threads it runs on the coding thread, possibly while `read`
    // runs on the calling thread, but never at the same time as itself.
    bool (*write)(void *user, const std::uint8_t *bytes, std::uint32_t size) = nullptr;
    // Raised from any thread to stop early; looked at between blocks and while one thread waits
    // for the other. Null: never cancelled.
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
    // `threads` 1 runs everything on the calling thread; 2 or more pipelines on two threads
    // (a third would have nothing to do).
    explicit CDeflatePipeline(int threads);
    ~CDeflatePipeline();
    CDeflatePipeline(const CDeflatePipeline &) = delete;
    CDeflatePipeline &operator=(const CDeflatePipeline &) = delete;

    // Compresses everything `io.read` returns at `level` (1 to 8; the archive writer's is 8) and
    // hands the stream to `io.write`. Returns once the stream has ended, every byte has been
    // offered and the coding thread has finished. One Run at a time per object.
    [[nodiscard]] DeflateOutcome Run(const DeflateIo &io, int level = 8);

private:
    int m_Threads;
    DeflateContextPtr m_Finder;
    DeflateContextPtr m_Coder;
    std::unique_ptr<BlockRecord[]> m_Records;
    std::unique_ptr<std::uint8_t[]> m_OutputBuffer;
};

} // namespace vk
