// One build's line between the window and the builder: figures go out as the build proceeds, a
// cancel comes in. The window makes one for every build; the builder only uses it during Build.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace vk {

// What a build has done so far. The totals are known once the builder has looked at the whole
// source folder; before that they are zero.
struct BuildFigures
{
    std::int64_t FilesDone = 0;
    std::int64_t FilesTotal = 0;
    std::int64_t BytesDone = 0;
    std::int64_t BytesTotal = 0;
};

class CBuildControl
{
public:
    using ProgressFunction = std::function<void(const BuildFigures &)>;

    // `progress` is called by Report, on whatever thread the builder reports from.
    explicit CBuildControl(ProgressFunction progress = {}) : m_Progress(std::move(progress)) { }
    CBuildControl(const CBuildControl &) = delete;
    CBuildControl &operator=(const CBuildControl &) = delete;

    // From any thread, any number of times. The first request runs the builder's cancel handler.
    void RequestCancel();
    [[nodiscard]] bool CancelRequested() const;

    // The builder's way to hear of a cancel at once: `handler` runs on the thread that requests
    // it, or here and now when a cancel was requested already. A builder clears it (an empty
    // function) before whatever the handler touches goes away; clearing waits for a handler that
    // is running.
    void SetCancelHandler(std::function<void()> handler);

    // Called by the builder from any thread.
    void Report(const BuildFigures &figures) const;

private:
    const ProgressFunction m_Progress;
    mutable std::mutex m_Mutex;
    bool m_CancelRequested = false;
    std::function<void()> m_CancelHandler;
};

} // namespace vk
