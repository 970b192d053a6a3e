// The figures of a running build as the window shows them: a percentage for the bar and one line
// of files, bytes and time left beneath it.
#pragma once

#include <QString>
#include <cstdint>

#include "ui/build_control.h"

namespace vk {

// 0 to 100, by bytes; by files while the total of bytes is zero (a folder of empty files).
[[nodiscard]] int ProgressPercent(const BuildFigures &figures);

// "120 of 800 files, 84.2 MB of 200 MB, about 12 s left". The time left is the time so far scaled
// by the bytes still to go, once at least a second has passed and some bytes are done; under a
// minute it is rounded up to 5 seconds, above to whole minutes. Before the totals are known, the
// line says the source folder is being looked through.
[[nodiscard]] QString ProgressText(const BuildFigures &figures, std::int64_t elapsedMs);

} // namespace vk
