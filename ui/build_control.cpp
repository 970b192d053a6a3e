#include "ui/build_control.h"

namespace vk {

void CBuildControl::RequestCancel()
{
    const std::lock_guard lock(m_Mutex);
    if (m_CancelRequested)
        return;
    m_CancelRequested = true;
    // Under the lock, so that a builder clearing its handler cannot destroy what it points at
    // while it runs.
    if (m_CancelHandler)
        m_CancelHandler();
}

bool CBuildControl::CancelRequested() const
{
    const std::lock_guard lock(m_Mutex);
    return m_CancelRequested;
}

void CBuildControl::SetCancelHandler(std::function<void()> handler)
{
    const std::lock_guard lock(m_Mutex);
    m_CancelHandler = std::move(handler);
    if (m_CancelRequested && m_CancelHandler)
        m_CancelHandler();
}

void CBuildControl::Report(const BuildFigures &figures) const
{
    if (m_Progress)
        m_Progress(figures);
}

} // namespace vk
