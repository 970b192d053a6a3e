/*
 * Formats and draws the build progress line and, with nameFiles, each added entry's name above it.
 * Update and Finish run under m_Mutex, so calls from several threads never interleave their
 * output. The line is rewritten in place with a carriage return and an erase-to-end-of-line
 * escape, at most every 100 ms except for the last file, and Finish erases it. LineText is static
 * and depends only on its arguments, so it can be tested without a meter.
 */
#include "cli/progress_meter.h"

#include <algorithm>
#include <cmath>

#include "text/printable_name.h"

namespace vk::cli {
namespace {

std::string Duration(double seconds)
{
    // Rounds to whole seconds after the cap: 75 s gives "1 min 15 s" and 3725 s gives "1 h 02
    // min".
    const long total = std::lround(std::min(seconds, 99.0 * 3600)); // beyond, a guess is no help
    char text[32];
    if (total < 60)
        std::snprintf(text, sizeof text, "%ld s", total);
    else if (total < 3600)
        std::snprintf(text, sizeof text, "%ld min %02ld s", total / 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld h %02ld min", total / 3600, total / 60 % 60);
    return text;
}

} // namespace

ProgressMeter::ProgressMeter(std::FILE *out, bool showLine, bool nameFiles)
    : m_Out(out),
      m_ShowLine(showLine),
      m_NameFiles(nameFiles),
      m_Start(std::chrono::steady_clock::now())
{
}

std::string ProgressMeter::LineText(const BuildProgress &progress, double elapsed)
{
    const double mib = 1024.0 * 1024.0;
    const double done = static_cast<double>(progress.bytesDone);
    const double total = static_cast<double>(progress.bytesTotal);
    // An empty tree is done when its files are; bytes alone would divide by zero.
    const double fraction = progress.bytesTotal > 0 ? done / total
            : progress.filesTotal > 0
            ? static_cast<double>(progress.filesDone) / static_cast<double>(progress.filesTotal)
            : 1.0;
    char text[160];
    // The percentage is truncated, so 0.999 shows as 99%.
    int length =
            std::snprintf(text, sizeof text, "vkpack: %3d%%  %zu of %zu files, %.1f of %.1f MiB",
                          static_cast<int>(fraction * 100.0), progress.filesDone,
                          progress.filesTotal, done / mib, total / mib);
    // Rate and time left only once there is something to measure them by.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof text && elapsed >= 0.5
        && done > 0) {
        // The average rate since the meter started; below 1 MiB/s it is shown in KiB/s, so 512000
        // bytes a second shows as 500.0 KiB/s.
        const double rate = done / elapsed;
        const bool slow = rate < mib;
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                      ", %.1f %s, %s left", slow ? rate / 1024.0 : rate / mib,
                      slow ? "KiB/s" : "MiB/s", Duration((total - done) / rate).c_str());
    }
    return text;
}

void ProgressMeter::Update(const BuildProgress &progress)
{
    const std::lock_guard lock(m_Mutex);
    if (m_NameFiles && !progress.entryName.empty()) {
        // A drawn line is erased first so that the name starts a clean line; clearing m_Shown then
        // lets the next update redraw without waiting.
        if (m_Shown)
            std::fputs("\r\033[K", m_Out);
        std::fprintf(m_Out, "%s\n", PrintableName(progress.entryName).c_str());
        m_Shown = false;
    }
    if (!m_ShowLine)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The update for the last file is never skipped by the rate limit, so the final counts are
    // always drawn.
    const bool last = progress.filesDone == progress.filesTotal;
    // A terminal redrawn more than ten times a second only slows the build down.
    if (m_Shown && !last && now - m_Last < std::chrono::milliseconds(100))
        return;
    m_Last = now;
    m_Shown = true;
    const double elapsed = std::chrono::duration<double>(now - m_Start).count();
    std::fprintf(m_Out, "\r%s\033[K", LineText(progress, elapsed).c_str());
    std::fflush(m_Out);
}

void ProgressMeter::Finish()
{
    const std::lock_guard lock(m_Mutex);
    if (m_Shown)
        std::fputs("\r\033[K", m_Out);
    m_Shown = false;
}

} // namespace vk::cli
