// Codes a stream of literals and matches, given with their input positions, into the blocks the
// single-thread compressor writes for the same decisions.
//
// The position loop ends a block when ct_tally asks for it, and the answer depends on counts since
// the block's start and on the input span the block covers; a block may be stored only while its
// first byte is still in the sliding window. Both are decided here, in order, with the same rules
// and numbers: the span from each item's position, and the window's slides from the positions at
// which the loop's steps end (every position except the inside of a match) and from the input's
// length near its end, as a loop that reads whole window halves would slide.
#pragma once

#include <cstdint>

#include "zip/deflate/block_coder.h"
#include "zip/deflate/deflate.h"

namespace vk {

// What the stitcher needs of the input.
class BlockInput
{
public:
    // The bytes [from, from + size), contiguous; valid until the next call.
    virtual const std::uint8_t *Bytes(std::uint64_t from, std::uint32_t size) = 0;
    // min(input length, base + window size): reads on as far as needed to know it.
    virtual std::uint64_t WindowEnd(std::uint64_t base) = 0;
    // Called after each finished block; true stops the stream (cancel, failed output).
    virtual bool BlockDone() = 0;

protected:
    ~BlockInput() = default;
};

class CBlockStitcher
{
public:
    // `coder` must have had deflate_begin_entry, its callbacks, level, bits_init and ct_init.
    CBlockStitcher(DeflateContext &coder, BlockInput &input);

    // `last` marks the literal the loop tallies after its end, whose answer is ignored.
    void Literal(std::uint64_t position, std::uint8_t byte, bool last)
    {
        Prepare(position);
        if (ct_tally(m_Coder, 0, byte) && !last)
            EndBlock(position + 1);
    }

    void Match(std::uint64_t position, std::uint32_t length, std::uint32_t distance)
    {
        Prepare(position);
        if (ct_tally(m_Coder, distance, length - kMinMatch))
            EndBlock(position + length);
    }

    // Writes the last block; `end` is the input's length.
    void Finish(std::uint64_t end);

    bool Stopped() const { return m_Stopped; }

    // Input position of the single-thread loop's window start: a stored block needs its bytes
    // from here on.
    std::uint64_t WindowBase() const { return m_Base; }

private:
    // The loop tallies the item at `position` in the step that begins at position + 1, after the
    // window has slid at every step end up to there.
    void Prepare(std::uint64_t position)
    {
        if (position + 1 >= m_NextSlide)
            Slide();
        MatchState &m = m_Coder.match;
        m.string_start = static_cast<std::uint32_t>(position + 1 - m_BlockStart);
        m.block_start = 0;
    }

    void EndBlock(std::uint64_t end);
    void Slide();
    void PlanSlide();

    DeflateContext &m_Coder;
    BlockInput &m_Input;
    std::uint64_t m_Base = 0; // input position of the single-thread loop's window position 0
    std::uint64_t m_NextSlide = 0; // its window slides at the first step end at or after this
    std::uint64_t m_BlockStart = 0;
    bool m_Stopped = false;
};

} // namespace vk
