// Block ends and the sliding window's effect on stored blocks, decided in stream order.
#include "zip/deflate/block_stitcher.h"

#include <algorithm>

namespace vk {

CBlockStitcher::CBlockStitcher(DeflateContext &coder, BlockInput &input)
    : m_Coder(coder), m_Input(input)
{
    PlanSlide();
}

// The loop refills its window at a step end with fewer than kMinLookahead bytes ahead, and a
// refill slides once the position is kWindowHalf + kMaxDistance or more into the window. Reading
// whole halves, the window holds the input up to min(length, base + window size), so the slide
// comes at the first step end at or after the later of those two bounds.
void CBlockStitcher::PlanSlide()
{
    const std::uint64_t filled = m_Input.WindowEnd(m_Base);
    const std::uint64_t starved = filled > kMinLookahead - 1 ? filled - (kMinLookahead - 1) : 0;
    m_NextSlide = std::max<std::uint64_t>(m_Base + kWindowHalf + kMaxDistance, starved);
}

void CBlockStitcher::Slide()
{
    m_Base += kWindowHalf;
    PlanSlide();
}

void CBlockStitcher::EndBlock(std::uint64_t end)
{
    const auto length = static_cast<std::uint32_t>(end - m_BlockStart);
    const std::uint8_t *bytes =
            m_BlockStart >= m_Base ? m_Input.Bytes(m_BlockStart, length) : nullptr;
    (void)ct_finish_block(m_Coder, bytes, length, false);
    m_BlockStart = end;
    if (m_Input.BlockDone())
        m_Stopped = true;
}

void CBlockStitcher::Finish(std::uint64_t end)
{
    // The loop's last step ends at the end of the input, and its refill may still slide.
    if (end != 0 && end >= m_NextSlide)
        Slide();
    const auto length = static_cast<std::uint32_t>(end - m_BlockStart);
    const std::uint8_t *bytes =
            m_BlockStart >= m_Base ? m_Input.Bytes(m_BlockStart, length) : nullptr;
    (void)ct_finish_block(m_Coder, bytes, length, true);
    m_BlockStart = end;
}

} // namespace vk
