#include "ui/dialog_units.h"

#include <QFontMetrics>

namespace vk {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int ScaleRounded(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

DialogUnits::DialogUnits(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_BaseX = (letters / 26 + 1) / 2;
    m_BaseY = metrics.height();
}

int DialogUnits::ToPixelsX(int units) const
{
    return ScaleRounded(units, m_BaseX, 4);
}

int DialogUnits::ToPixelsY(int units) const
{
    return ScaleRounded(units, m_BaseY, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const
{
    // Each of the four numbers is converted on its own, as the template's platform does.
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

} // namespace vk
