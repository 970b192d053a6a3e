// Build progress on a terminal: one line on stderr, rewritten in place.
#pragma once

#include <chrono>
#include <cstdio>

#include "packager/content_maker.h"

namespace vk::cli {

class ProgressMeter
{
public:
    explicit ProgressMeter(std::FILE *out) : m_Out(out) { }

    void Update(const BuildProgress &progress);
    // Clears the line, so that what follows starts on a clean one.
    void Finish();

private:
    std::FILE *m_Out;
    std::chrono::steady_clock::time_point m_Last{};
    bool m_Shown = false;
};

} // namespace vk::cli
