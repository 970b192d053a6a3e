#include "cli/interrupt_cancel.h"

#include <atomic>

#include "packager/content_maker.h"

namespace vk::cli {
namespace {

// A signal handler reaches the build only through a process-wide pointer.
std::atomic<CContentMaker *> s_Target{nullptr};
static_assert(std::atomic<CContentMaker *>::is_always_lock_free, "used from a signal handler");

void OnSignal(int number)
{
    // RequestCancel only stores to a lock-free atomic: safe in a handler.
    (void)number;
    if (CContentMaker *maker = s_Target.load())
        maker->RequestCancel();
}

} // namespace

InterruptCancel::InterruptCancel(CContentMaker &maker)
{
    s_Target.store(&maker);
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    // Reset to the default once caught, so that a second signal ends the process; calls it
    // interrupts are restarted rather than failed.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_OldInterrupt);
    sigaction(SIGTERM, &action, &m_OldTerminate);
}

InterruptCancel::~InterruptCancel()
{
    sigaction(SIGINT, &m_OldInterrupt, nullptr);
    sigaction(SIGTERM, &m_OldTerminate, nullptr);
    s_Target.store(nullptr);
}

} // namespace vk::cli
