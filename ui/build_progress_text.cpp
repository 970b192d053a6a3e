/*
 * Turns a build's figures into a bar percentage and one status line; TimeLeft returns an empty
 * string when it makes no estimate, so the line then ends after the sizes.
 */
#include "ui/build_progress_text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "ui/dialog_strings.h"

namespace vk {

namespace {

constexpr std::int64_t kMinElapsedForEstimateMs = 1000;

// Decimal units, as file managers show sizes: "84.2 MB".
QString Size(std::int64_t bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString TimeLeft(const BuildFigures &figures, std::int64_t elapsedMs)
{
    // No estimate under a second, with nothing done yet, or once done reaches total, which also
    // covers a zero total.
    if (elapsedMs < kMinElapsedForEstimateMs || figures.BytesDone <= 0
        || figures.BytesDone >= figures.BytesTotal)
        return QString();
    // In double: elapsed milliseconds times a byte count overflows 64 bits past a few TB.
    const double leftMs = double(elapsedMs) * double(figures.BytesTotal - figures.BytesDone)
            / double(figures.BytesDone);
    // Rounded up and at least 1: 0.3 s left becomes 1, then shows as 5.
    const auto seconds =
            std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(leftMs / 1000.0)));
    if (seconds < 60)
        return strings::kSecondsLeft.arg((seconds + 4) / 5 * 5);
    // 61 s becomes (61 + 59) / 60 = 2 minutes.
    return strings::kMinutesLeft.arg((seconds + 59) / 60);
}

} // namespace

int ProgressPercent(const BuildFigures &figures)
{
    // A zero byte total falls back to the file counts.
    const bool byBytes = figures.BytesTotal > 0;
    const std::int64_t done = byBytes ? figures.BytesDone : figures.FilesDone;
    const std::int64_t total = byBytes ? figures.BytesTotal : figures.FilesTotal;
    if (total <= 0 || done <= 0)
        return 0;
    if (done >= total)
        return 100;
    // Truncated, so 999 of 1000 shows 99; only done >= total gives 100.
    return static_cast<int>(double(done) * 100.0 / double(total));
}

QString ProgressText(const BuildFigures &figures, std::int64_t elapsedMs)
{
    if (figures.FilesTotal == 0 && figures.BytesTotal == 0 && figures.FilesDone == 0)
        return strings::kCounting;
    const QLocale locale;
    return strings::kProgressFigures.arg(locale.toString(qlonglong(figures.FilesDone)),
                                         locale.toString(qlonglong(figures.FilesTotal)),
                                         Size(figures.BytesDone), Size(figures.BytesTotal))
            + TimeLeft(figures, elapsedMs);
}

} // namespace vk
