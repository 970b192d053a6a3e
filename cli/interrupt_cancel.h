// Ctrl+C during a build: the first SIGINT (or SIGTERM) asks the build to stop, so that it ends as
// a failure that keeps the older package and leaves no temporary file; a second one ends the
// process at once.
#pragma once

#include <csignal>

namespace vk {
class CContentMaker;
}

namespace vk::cli {

// Routes the signals to `maker` while it lives; the previous handlers come back afterwards.
// One at a time per process.
class InterruptCancel
{
public:
    explicit InterruptCancel(CContentMaker &maker);
    ~InterruptCancel();
    InterruptCancel(const InterruptCancel &) = delete;
    InterruptCancel &operator=(const InterruptCancel &) = delete;

private:
    struct sigaction m_OldInterrupt
    {
    };
    struct sigaction m_OldTerminate
    {
    };
};

} // namespace vk::cli
