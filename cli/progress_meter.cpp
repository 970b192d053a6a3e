#include "cli/progress_meter.h"

namespace vk::cli {

void ProgressMeter::Update(const BuildProgress &progress)
{
    const auto now = std::chrono::steady_clock::now();
    const bool last = progress.filesDone == progress.filesTotal;
    // A terminal redrawn more than ten times a second only slows the build down.
    if (m_Shown && !last && now - m_Last < std::chrono::milliseconds(100))
        return;
    m_Last = now;
    m_Shown = true;
    const double mib = 1024.0 * 1024.0;
    std::fprintf(m_Out, "\rvkpack: %zu of %zu files, %.1f of %.1f MiB\033[K", progress.filesDone,
                 progress.filesTotal, static_cast<double>(progress.bytesDone) / mib,
                 static_cast<double>(progress.bytesTotal) / mib);
    std::fflush(m_Out);
}

void ProgressMeter::Finish()
{
    if (m_Shown)
        std::fputs("\r\033[K", m_Out);
    m_Shown = false;
}

} // namespace vk::cli
