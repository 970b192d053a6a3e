// Counts a build's progress from any thread and passes it on at a steady pace: often enough that
// a front end sees movement at least every 100 ms of work, seldom enough that reporting costs
// nothing measurable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vk {

struct BuildProgress
{
    std::size_t filesDone = 0;
    std::size_t filesTotal = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::string entryName; // the file just written; empty in the reports paced by time
};

class ProgressTicker
{
public:
    using Report = std::function<void(const BuildProgress &)>;

    static constexpr std::chrono::milliseconds kInterval{50};

    // `report` may be empty. It is called after every file with its name, and in between with
    // the counts at most once per kInterval from whichever thread counted last; never from two
    // threads at once, and counts never go back.
    ProgressTicker(Report report, std::size_t filesTotal, std::uint64_t bytesTotal);

    // Both callable from any thread.
    void AddBytes(std::uint64_t count);
    // Reports at once, naming the file.
    void AddFile(const std::string &entryName);

    // Reports the counts now, whatever the pace.
    void ReportNow(const std::string &entryName = {});

private:
    void MaybeReport();

    const Report m_Report;
    const std::size_t m_FilesTotal;
    const std::uint64_t m_BytesTotal;
    std::atomic<std::size_t> m_FilesDone{0};
    std::atomic<std::uint64_t> m_BytesDone{0};
    std::atomic<std::int64_t> m_Next{0}; // steady-clock nanoseconds of the next due report
    std::mutex m_Reporting;
};

} // namespace vk
