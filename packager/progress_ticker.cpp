#include "packager/progress_ticker.h"

namespace vk {
namespace {

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

} // namespace

ProgressTicker::ProgressTicker(Report report, std::size_t filesTotal, std::uint64_t bytesTotal)
    : m_Report(std::move(report)), m_FilesTotal(filesTotal), m_BytesTotal(bytesTotal)
{
    m_Next.store(Now() + std::chrono::nanoseconds(kInterval).count(), std::memory_order_relaxed);
}

void ProgressTicker::AddBytes(std::uint64_t count)
{
    m_BytesDone.fetch_add(count, std::memory_order_relaxed);
    MaybeReport();
}

void ProgressTicker::AddFile(const std::string &entryName)
{
    m_FilesDone.fetch_add(1, std::memory_order_relaxed);
    ReportNow(entryName);
}

void ProgressTicker::MaybeReport()
{
    if (!m_Report)
        return;
    const std::int64_t now = Now();
    std::int64_t due = m_Next.load(std::memory_order_relaxed);
    // One thread wins each due report; the others go on working.
    if (now < due
        || !m_Next.compare_exchange_strong(due, now + std::chrono::nanoseconds(kInterval).count(),
                                           std::memory_order_relaxed))
        return;
    ReportNow();
}

void ProgressTicker::ReportNow(const std::string &entryName)
{
    if (!m_Report)
        return;
    // The counts are read under the lock: a report never shows less than the one before it.
    std::lock_guard lock(m_Reporting);
    m_Report({m_FilesDone.load(std::memory_order_relaxed), m_FilesTotal,
              m_BytesDone.load(std::memory_order_relaxed), m_BytesTotal, entryName});
}

} // namespace vk
