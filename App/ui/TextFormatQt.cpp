#include "TextFormatQt.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace nb {

namespace {

// Pitch and family byte: low bits the pitch, high nibble the family.
constexpr uint8_t fixedPitch = 0x01;
constexpr uint8_t familyRoman = 0x10;
constexpr uint8_t familySwiss = 0x20;
constexpr uint8_t familyModern = 0x30;
constexpr uint8_t familyScript = 0x40;
constexpr uint8_t familyDecorative = 0x50;

} // namespace

QFont TextFormatQt::Font(const LogFont& lf, const QFont& base)
{
    QFont font(base);
    const QString face = lf.FaceName();
    if (!face.isEmpty())
        font.setFamilies({face});
    switch (lf.lfPitchAndFamily & 0xF0) {
    case familyRoman:
        font.setStyleHint(QFont::Serif);
        break;
    case familySwiss:
        font.setStyleHint(QFont::SansSerif);
        break;
    case familyModern:
        font.setStyleHint(QFont::TypeWriter);
        break;
    case familyScript:
        font.setStyleHint(QFont::Cursive);
        break;
    case familyDecorative:
        font.setStyleHint(QFont::Decorative);
        break;
    default:
        break;
    }
    if (lf.lfPitchAndFamily & fixedPitch)
        font.setFixedPitch(true);

    if (lf.lfHeight < 0) {
        // The character height, without internal leading: Qt's pixel size.
        font.setPixelSize(int(std::min<int64_t>(-int64_t(lf.lfHeight), 0x7FFF)));
    } else if (lf.lfHeight > 0) {
        // The cell height: choose the pixel size whose line height comes closest.
        const int cell = std::min(lf.lfHeight, 0x7FFF);
        font.setPixelSize(cell);
        const qreal line = QFontMetricsF(font).height();
        if (line > 0)
            font.setPixelSize(std::max(1, int(std::lround(cell * cell / line))));
    }
    if (lf.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfWidth > 0) {
        // An average character width: stretch the font to it.
        const qreal average = QFontMetricsF(font).averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(int(std::lround(lf.lfWidth * 100.0 / average)), 1, 4000));
    }
    return font;
}

QColor TextFormatQt::Color(uint32_t colorRef)
{
    if (!HasColor(colorRef))
        return QColor();
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

uint32_t TextFormatQt::ColorRef(const QColor& color)
{
    if (!color.isValid())
        return TextFormat::noColor;
    const QColor rgb = color.toRgb();
    return uint32_t(rgb.red()) | uint32_t(rgb.green()) << 8 | uint32_t(rgb.blue()) << 16;
}

} // namespace nb
