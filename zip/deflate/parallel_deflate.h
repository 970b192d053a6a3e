// One input deflated with its match search split across threads, with the bytes of the
// single-thread compressor (lazy levels 4 to 8).
//
// The calling thread reads the input into a ring buffer and cuts it into segments. Workers parse
// each segment with a lazy finder that starts at the segment's first position with a clean state
// (the chains rebuilt from the 32 KiB before it) and runs a little past the segment's end. The
// calling thread stitches the parses together in order: the parse of a segment is the true one
// from a position where the true parse and it both end a match (both then hold nothing back), so
// it takes the earlier segment's decisions up to the first such position past the boundary and
// the later segment's after it. Where none is found, it continues the true parse itself from the
// earlier segment's end (a bridge) until it meets a later segment's parse. It codes the blocks of
// the stitched stream on its own, deciding every block end as the single-thread loop does.
//
// Memory, for the default 256 KiB segments and two workers: a ring of about 1.2 MiB, four
// segments' records (up to 350 KiB each, touched only as far as used), and one compressor
// context per worker, for bridges and for coding (about 364 KiB each). All of it is allocated
// with the object and reused.
#pragma once

#include <cstdint>
#include <memory>

#include "zip/deflate/deflate_pipeline.h"

namespace vk {

class CParallelDeflate
{
public:
    // `workers` parse threads (at least 1), started per run once the input is larger than one
    // segment. Sizes: a segment of `segment` bytes, and `overrun` bytes parsed past its end.
    CParallelDeflate(int workers, const DeflatePipelineTuning &tuning);
    ~CParallelDeflate();
    CParallelDeflate(const CParallelDeflate &) = delete;
    CParallelDeflate &operator=(const CParallelDeflate &) = delete;

    // As CDeflatePipeline::Run, for a level of 4 to 8; `output` is a kOutputBufferSize buffer.
    DeflateOutcome Run(const DeflateIo &io, int level, std::uint8_t *output);

private:
    class Engine;
    std::unique_ptr<Engine> m_Engine;
};

} // namespace vk
