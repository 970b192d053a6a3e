// Dialog units: the layout of the window is given in units of the template font, a quarter of its
// average character width across and an eighth of its character height down, so the window keeps
// its proportions whatever font the system resolves.
#pragma once

#include <QFont>
#include <QRect>

namespace vk {

class DialogUnits
{
public:
    // Base units measured from a font: the average width of the 52 Latin letters, rounded to whole
    // pixels, and the character height (ascent plus descent).
    explicit DialogUnits(const QFont &font);
    DialogUnits(int baseX, int baseY) : m_BaseX(baseX), m_BaseY(baseY) { }

    [[nodiscard]] int BaseX() const { return m_BaseX; }
    [[nodiscard]] int BaseY() const { return m_BaseY; }
    [[nodiscard]] int ToPixelsX(int units) const;
    [[nodiscard]] int ToPixelsY(int units) const;
    // x, y, width, height in dialog units to a pixel rectangle.
    [[nodiscard]] QRect ToPixels(int x, int y, int width, int height) const;

private:
    int m_BaseX;
    int m_BaseY;
};

} // namespace vk
