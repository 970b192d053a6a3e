// One segment of an input parsed on its own: the decisions of a lazy finder that starts at the
// segment's first position with a clean state, recorded compactly for the thread that stitches
// the segments together and codes the blocks.
//
// A record is one 32-bit word: a match with the literals before it, or literals alone. The
// literal bytes themselves stay in the input buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "zip/deflate/lazy_parse.h"

namespace vk {

namespace parse_record {

inline constexpr std::uint32_t kRunShift = 23;
inline constexpr std::uint32_t kRunMax = (1u << (32 - kRunShift)) - 1;
inline constexpr std::uint32_t kDistanceMask = 0x7FFF;
// Distance field of a record that holds literals only; no match is this far back.
inline constexpr std::uint32_t kLiteralsOnly = kDistanceMask;
static_assert(kMaxDistance - 1 < kLiteralsOnly, "a distance - 1 must fit and differ");

inline std::uint32_t Match(std::uint32_t literals, std::uint32_t length, std::uint32_t distance)
{
    return (literals << kRunShift) | ((distance - 1) << 8) | (length - kMinMatch);
}

inline std::uint32_t Literals(std::uint32_t literals)
{
    return (literals << kRunShift) | (kLiteralsOnly << 8);
}

inline std::uint32_t LiteralCount(std::uint32_t record)
{
    return record >> kRunShift;
}

inline bool IsMatch(std::uint32_t record)
{
    return ((record >> 8) & kDistanceMask) != kLiteralsOnly;
}

inline std::uint32_t Length(std::uint32_t record)
{
    return (record & 0xFF) + kMinMatch;
}

inline std::uint32_t Distance(std::uint32_t record)
{
    return ((record >> 8) & kDistanceMask) + 1;
}

// Input bytes a record covers.
inline std::uint32_t Span(std::uint32_t record)
{
    return LiteralCount(record) + (IsMatch(record) ? Length(record) : 0);
}

} // namespace parse_record

// A segment job. The stitching thread fills in the task, a worker runs it and fills in the
// result; the hand-over itself is the caller's (under its lock).
struct ParseJob
{
    // Task.
    std::uint64_t index = 0;
    std::uint64_t start = 0; // first position parsed
    std::uint64_t stop = 0; // the parse stops at the first step at or after this position
    std::uint64_t input_end = 0; // the finder sees the input up to here; the true end for the last
    bool last = false; // runs to the end of the input
    const std::uint8_t *ring = nullptr; // the input buffer: position p is at ring[p % ring_size]
    std::size_t ring_size = 0;
    int level = 8;
    const std::atomic<bool> *abort = nullptr;

    // Result.
    std::unique_ptr<std::uint32_t[]> records;
    std::size_t capacity = 0;
    std::size_t count = 0;
    std::uint64_t end = 0; // position where the parse stopped
    LazyState final_state; // the parse state there
    const char *failure = nullptr;
    bool aborted = false;

    // Internal: the next input position the finder reads.
    std::uint64_t read_position = 0;
};

// Records needed at most for a parse of `span` positions: matches cover 3 bytes or more, and a
// run of literals needs one record per kRunMax.
inline std::size_t parse_job_capacity(std::uint64_t span)
{
    return static_cast<std::size_t>(span / kMinMatch + span / parse_record::kRunMax + 4);
}

// Runs `job` on `context` (a context of the caller's, reused from job to job).
void parse_job_run(ParseJob &job, DeflateContext &context) noexcept;

} // namespace vk
