// Build progress for a person: on a terminal one line on stderr, rewritten in place, with the
// percentage, the rate and the time left; with --verbose each file's name as it is added.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "packager/content_maker.h"

namespace vk::cli {

class ProgressMeter
{
public:
    // `showLine`: draw the progress line (stderr is a terminal and --quiet was not given).
    // `nameFiles`: print each added file's name on a line of its own.
    ProgressMeter(std::FILE *out, bool showLine, bool nameFiles);

    // May be called from any thread, one call at a time or not.
    void Update(const BuildProgress &progress);
    // Clears the line, so that what follows starts on a clean one.
    void Finish();

    // The progress line's text (without the carriage return), for `elapsed` seconds of build.
    [[nodiscard]] static std::string LineText(const BuildProgress &progress, double elapsed);

private:
    std::FILE *m_Out;
    bool m_ShowLine;
    bool m_NameFiles;
    std::mutex m_Mutex;
    std::chrono::steady_clock::time_point m_Start;
    std::chrono::steady_clock::time_point m_Last{};
    bool m_Shown = false;
};

} // namespace vk::cli
