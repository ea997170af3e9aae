// The colour, line-style and line-width combos, drawn offscreen.
#include "lists/ColorCombo.h"
#include "lists/LineStyleCombo.h"
#include "lists/LineWidthCombo.h"
#include "lists/TransparentBitmap.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>

using namespace nb;
using namespace nb::test;

namespace {

// One item drawn onto an image of its own.
QImage drawItem(COwnerDrawCombo& combo, int index, unsigned state, QSize size = QSize(120, 20))
{
    QImage image(size, QImage::Format_RGB32);
    // Magenta marks pixels the combo left untouched, so any drawing shows as another colour.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    combo.DrawItem(painter, QRect(QPoint(0, 0), size), index, COwnerDrawCombo::ODA_DRAWENTIRE, state);
    return image;
}

TEST(OwnerDrawComboTest, TheColourComboHoldsTheColourTableInOrder)
{
    CColorCombo combo;
    combo.FillColors();
    // The colour combo holds 45 colours.
    ASSERT_EQ(combo.count(), 45);
    const uint32_t expected[45] = {
        0x0000FF, 0x008000, 0x800000, 0x808000, 0x008080, 0x800080, 0x00FF00, 0x000000, 0x8080FF,
        0xE8FFFF, 0xF0FBFF, 0x80FF00, 0xFFFF80, 0x9B8000, 0xC080FF, 0xFF80FF, 0x80FFFF, 0x00FF80,
        0xC0DCC0, 0xFFFF00, 0xF0C8A4, 0xFF00FF, 0x404080, 0x00FFFF, 0x804000, 0x400080, 0x8000FF,
        0x000080, 0x408000, 0xFF0000, 0x400000, 0xFF0080, 0x000040, 0x004080, 0x004000, 0x404000,
        0x404000, 0x400040, 0x408080, 0x808080, 0x808040, 0xC0C0C0, 0x400040, 0xFFFFFF, 0xA4A0A0};
    // Each item's data is the table value at the same position.
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(combo.GetItemData(i), expected[i]) << i;
    // 0x404000 appears at both 35 and 36; the lookup returns the first match.
    EXPECT_EQ(combo.FindItemData(0x404000), 35);
}

TEST(OwnerDrawComboTest, StyleAndWidthCombosHoldTheirPens)
{
    CLineStyleCombo styles;
    styles.FillStyles();
    CLineWidthCombo widths;
    widths.FillWidths();
    ASSERT_EQ(styles.count(), 5);
    ASSERT_EQ(widths.count(), 8);
    // Style items carry 0 to 4, while width items carry 1 to 8, the line width itself.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(styles.GetItemData(i), uint32_t(i));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(widths.GetItemData(i), uint32_t(i + 1));
    // PenStyle turns a style item's data into a Qt pen style.
    EXPECT_EQ(CLineStyleCombo::PenStyle(2), Qt::DotLine);
}

TEST(OwnerDrawComboTest, NothingIsDrawnBeforeTheColourSetIsGiven)
{
    CLineStyleCombo combo;
    combo.FillStyles();
    // No colour set was given through SetItemBitmap, so the item leaves even the background
    // unpainted.
    const QImage image = drawItem(combo, 0, 0);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::magenta));
}

TEST(OwnerDrawComboTest, TheSelectedItemShowsAWhiteLineOnTheHighlight)
{
    CTransparentBitmap colors;
    colors.m_window = QColor(250, 250, 250);
    colors.m_highlight = QColor(0, 0, 160);
    CLineStyleCombo combo;
    combo.SetItemBitmap(&colors);
    combo.FillStyles();
    // The selected state paints the highlight colour with a white line. The plain state paints the
    // window colour with a black line.
    struct Case {
        unsigned state;
        QColor background, line;
    } cases[] = {
        {COwnerDrawCombo::ODS_SELECTED, colors.m_highlight, Qt::white},
        {0, colors.m_window, Qt::black},
    };
    for (const auto& c : cases) {
        const QImage image = drawItem(combo, 0, c.state);
        EXPECT_EQ(image.pixelColor(5, 10), c.background);       // left of the line
        EXPECT_EQ(image.pixelColor(60, 10), c.line);            // on the line, (0 + 20) / 2
        EXPECT_EQ(image.pixelColor(60, 4), c.background);
        EXPECT_EQ(image.pixelColor(112, 10), c.background);     // right of right - 10
    }
}

TEST(OwnerDrawComboTest, TheEmptySelectionFieldDrawsOnlyItsFocus)
{
    CTransparentBitmap colors;
    CColorCombo combo;
    combo.SetItemBitmap(&colors);
    // Index -1 draws the combo's field with no item in it, in the focused state, with the given
    // action.
    auto draw = [&](unsigned action) {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        combo.DrawItem(painter, image.rect(), -1, action, COwnerDrawCombo::ODS_FOCUS);
        painter.end();
        return image;
    };
    // Gives the lowest row holding any drawn pixel, or -1 when nothing was drawn.
    auto changedRows = [](const QImage& image) {
        int lowest = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::magenta))
                    lowest = y;
        return lowest;
    };
    // Drawing the whole empty field paints nothing; only the focus action paints. On the 40-pixel
    // image, the focus box stays within the font's height.
    EXPECT_EQ(changedRows(draw(COwnerDrawCombo::ODA_DRAWENTIRE)), -1);
    const int lowest = changedRows(draw(COwnerDrawCombo::ODA_FOCUS));
    EXPECT_GE(lowest, 0);
    EXPECT_LT(lowest, combo.GetFontHeight()); // the focus box is one font high
}

TEST(OwnerDrawComboTest, WidthAndColourItemsDrawTheirContent)
{
    CTransparentBitmap colors;
    colors.m_window = Qt::white;
    CLineWidthCombo widths;
    widths.SetItemBitmap(&colors);
    widths.FillWidths();
    // Item 5 has data 6, so its line crosses column 60 as six black pixels.
    const QImage wide = drawItem(widths, 5, 0); // 6 pixels
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        dark += wide.pixelColor(60, y) == QColor(Qt::black) ? 1 : 0;
    EXPECT_EQ(dark, 6);

    CColorCombo swatches;
    swatches.SetItemBitmap(&colors);
    swatches.FillColors();
    const QImage red = drawItem(swatches, 0, 0); // 0x0000FF is red
    EXPECT_EQ(red.pixelColor(60, 10), QColor(255, 0, 0));
    EXPECT_EQ(red.pixelColor(10, 10), QColor(Qt::black)); // the frame at left + 10
    EXPECT_EQ(red.pixelColor(5, 10), QColor(Qt::white));
    // Row 1 keeps the window colour, so the swatch stops short of the item's top.
    EXPECT_EQ(red.pixelColor(60, 1), QColor(Qt::white));
}

TEST(OwnerDrawComboTest, ItemsAreAsHighAsTheFontOrThePicture)
{
    CTransparentBitmap colors;
    CColorCombo combo;
    combo.SetItemBitmap(&colors);
    // Without a picture height the item is one font line high; a picture height of 40 gives 40.
    EXPECT_EQ(combo.MeasureItem(), QFontMetrics(combo.font()).height());
    colors.m_pictureHeight = 40;
    EXPECT_EQ(combo.MeasureItem(), 40);
}

class CountingCombo : public CColorCombo {
public:
    // Counts each paint event the combo receives.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        CColorCombo::paintEvent(event);
    }
};

TEST(OwnerDrawComboTest, GivingTheSameColourSetAgainDoesNotRepaint)
{
    CTransparentBitmap colors;
    CTransparentBitmap other;
    CountingCombo combo;
    // Mapped, but never handed to the window system: every paint is one the combo asked for, not
    // an expose the window system sends when it likes.
    combo.setAttribute(Qt::WA_DontShowOnScreen);
    combo.FillColors();
    combo.SetItemBitmap(&colors);
    combo.show();
    // The paints from the first show must have happened before counting starts.
    ASSERT_TRUE(WaitUntil([&] { return combo.paints > 0; }));
    // A paint of our own flushes whatever the first show still had pending.
    combo.repaint();
    combo.paints = 0;
    // The same colour set is given again. The posted events are then flushed, so any update it had
    // queued would be counted.
    combo.SetItemBitmap(&colors);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(combo.paints, 0);
    // A different colour set does repaint.
    combo.SetItemBitmap(&other);
    EXPECT_TRUE(WaitUntil([&] { return combo.paints > 0; }));
}

TEST(OwnerDrawComboTest, CombosLookRightOffscreen)
{
    CTransparentBitmap colors;
    QWidget window;
    window.resize(200, 110);
    CColorCombo color(&window);
    CLineStyleCombo style(&window);
    CLineWidthCombo width(&window);
    int y = 5;
    // The three combos are stacked 34 pixels apart, each 28 pixels high, in one window.
    for (COwnerDrawCombo* combo : std::initializer_list<COwnerDrawCombo*>{&color, &style, &width}) {
        combo->SetItemBitmap(&colors);
        combo->setGeometry(5, y, 180, 28);
        y += 34;
    }
    color.FillColors();
    style.FillStyles();
    width.FillWidths();
    color.setCurrentIndex(29);
    style.setCurrentIndex(3);
    width.setCurrentIndex(4);
    window.show();
    const QImage shot = window.grab().toImage();
    // Setting NB_SHOT_DIR saves the screenshot as combos.png in that folder, for viewing by eye.
    if (const char* out = std::getenv("NB_SHOT_DIR"))
        shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/combos.png"));
    // The colour field shows blue (0xFF0000) in the middle of its field.
    const QPoint middle = color.geometry().center() - QPoint(10, 0);
    EXPECT_EQ(shot.pixelColor(middle), QColor(0, 0, 255));
}

} // namespace
