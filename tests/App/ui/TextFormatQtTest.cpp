#include "TextFormatQt.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace nb;

namespace {

TEST(TextFormatQt, FontFromLogFont)
{
    QFont base(QStringLiteral("Liberation Serif"));
    base.setPixelSize(20);
    base.setWeight(QFont::Normal);

    LogFont lf;
    lf.lfHeight = -12;
    lf.lfWeight = 900;
    lf.lfItalic = 1;
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    lf.SetFaceName(u"Liberation Sans");
    QFont f = TextFormatQt::Font(lf, base);
    EXPECT_EQ(f.pixelSize(), 12);
    EXPECT_EQ(f.weight(), QFont::Black);
    EXPECT_TRUE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_TRUE(f.strikeOut());
    EXPECT_EQ(f.family(), QStringLiteral("Liberation Sans"));

    // What the LOGFONT leaves open comes from the base font.
    LogFont open;
    QFont g = TextFormatQt::Font(open, base);
    EXPECT_EQ(g.family(), base.family());
    EXPECT_EQ(g.pixelSize(), 20);
    EXPECT_EQ(g.weight(), QFont::Normal);
    EXPECT_FALSE(g.italic());

    // A positive height is the cell height: the line comes out about that tall.
    LogFont cell;
    cell.lfHeight = 30;
    const qreal line = QFontMetricsF(TextFormatQt::Font(cell, base)).height();
    EXPECT_NEAR(line, 30.0, 2.0);
    EXPECT_LT(TextFormatQt::Font(cell, base).pixelSize(), 30);
}

TEST(TextFormatQt, Colors)
{
    EXPECT_EQ(TextFormatQt::Color(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(TextFormatQt::Color(0x0000FF00), QColor(0, 255, 0));
    EXPECT_EQ(TextFormatQt::Color(0x00FF0000), QColor(0, 0, 255));
    EXPECT_EQ(TextFormatQt::Color(0x00123456), QColor(0x56, 0x34, 0x12));
    EXPECT_FALSE(TextFormatQt::Color(TextFormat::noColor).isValid());
    EXPECT_FALSE(TextFormatQt::HasColor(0xFFFFFFFF));
    EXPECT_TRUE(TextFormatQt::HasColor(0));
    EXPECT_EQ(TextFormatQt::ColorRef(QColor(0x56, 0x34, 0x12)), 0x00123456u);
    EXPECT_EQ(TextFormatQt::ColorRef(QColor()), TextFormat::noColor);
}

} // namespace
