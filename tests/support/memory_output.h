// An archive output in memory that fails on cue, for tests. The state is shared so that a test
// can still look at it after the writer, which owns the output, is gone.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "zip/archive_output.h"

namespace vk::test {

struct MemoryOutputState
{
    std::vector<std::uint8_t> bytes; // kept only when keepBytes is set
    bool keepBytes = true;
    std::uint64_t start = 0; // StartOffset(): bytes of the output before the archive
    std::uint64_t position = 0; // relative to the start
    std::uint64_t accepted = 0; // bytes accepted by all writes together
    // Writes accept bytes until `accepted` reaches this, then accept nothing more.
    std::uint64_t failAfter = std::numeric_limits<std::uint64_t>::max();
    // When set, only the one write that reaches failAfter is cut short; later writes succeed.
    bool failOnce = false;
    bool failSeek = false;
    bool failFinish = false;
    bool finished = false;
    int failError = ENOSPC; // what a failed write, seek or finish reports
    std::size_t writeCalls = 0;
};

class MemoryOutput final : public ArchiveOutput
{
public:
    explicit MemoryOutput(std::shared_ptr<MemoryOutputState> state) : m_State(std::move(state)) { }

    std::size_t Write(const std::uint8_t *bytes, std::size_t count) override;
    bool Seek(std::uint64_t offset) override;
    std::uint64_t StartOffset() const override { return m_State->start; }
    bool Finish() override;
    platform::Status Failure() const override
    {
        return platform::Status::Failure(platform::Operation::Write, m_State->failError, "memory");
    }

private:
    std::shared_ptr<MemoryOutputState> m_State;
};

} // namespace vk::test
