// The page layer, asserted on what reaches a recording paint surface of 600 dots per inch.
#include "print/PrintPage.h"
#include "print/PrintRegion.h"
#include "print/RecordingPaintDevice.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>
#include <QProcess>

using namespace nb;
using namespace nb::test;

namespace {

class PrintPageTest : public ::testing::Test {
protected:
    // A page of 8 x 10 inches in device units.
    PrintPageTest() : device(8.0, 10.0), painter(&device), page(0, 0, 4800, 6000, painter) {}
    // The painter is ended in the destructor's body, before the page, painter and device members
    // are destroyed.
    ~PrintPageTest() override { painter.end(); }

    // The recording device's engine keeps every text and shape drawn, in drawing order.
    std::vector<RecordedText>& texts() { return device.engine().texts; }
    std::vector<RecordedShape>& shapes() { return device.engine().shapes; }

    RecordingPaintDevice device;
    QPainter painter;
    CPrintPage page;
};

TEST_F(PrintPageTest, InchesBecomeTruncatedDeviceUnits)
{
    struct Case {
        double inches;
        int units;
    } cases[] = {{1.0, 600}, {0.5, 300}, {0.273, 163}, {0.43, 258}, {10.3, 6180}, {0.0, 0}, {-2.0, 0}, {0.0009, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(page.ToUnitsX(c.inches), c.units) << c.inches;
        EXPECT_EQ(page.ToUnitsY(c.inches), c.units) << c.inches;
    }
    // Going the other way, 300 units / 600 = 0.5 inch.
    EXPECT_DOUBLE_EQ(page.ToInchesX(300), 0.5);
    EXPECT_DOUBLE_EQ(page.ToInchesY(0), 0.0);
    EXPECT_DOUBLE_EQ(page.GetPageWidthInches(), 8.0);
    EXPECT_DOUBLE_EQ(page.GetPageHeightInches(), 10.0);
}

TEST_F(PrintPageTest, LogicalPageStretchesThousandUnitsOverThePage)
{
    // The anisotropic page spans 1000 x 1000 units. ToDevice(500, 100) gives 500 x 4800 / 1000 =
    // 2400 and 100 x 6000 / 1000 = 600.
    CPrintPage logical(0, 0, 4800, 6000, painter, CPrintPage::MM_ANISOTROPIC);
    EXPECT_EQ(logical.GetPageWidth(), 1000);
    EXPECT_EQ(logical.GetPageHeight(), 1000);
    EXPECT_EQ(logical.ToUnitsX(4.0), 500); // half of 8 inches
    EXPECT_EQ(logical.ToUnitsY(1.0), 100); // a tenth of 10 inches
    EXPECT_NEAR(logical.ToInchesX(500), 4.0, 1e-9);
    EXPECT_EQ(logical.ToDevice(500, 100), QPoint(2400, 600));
    // Any other mode is device units.
    CPrintPage other(0, 0, 4800, 6000, painter, 3);
    EXPECT_EQ(other.GetMapMode(), CPrintPage::MM_TEXT);
}

TEST_F(PrintPageTest, TextsOnTheLogicalPageLandOnTheDevice)
{
    CPrintPage logical(0, 0, 4800, 6000, painter, CPrintPage::MM_ANISOTROPIC);
    // PrintText takes the row first, then the column. Column 250 lands at 250 x 4.8 = 1200 device
    // units, and 12 points give 12 x 600 / 72 = 100 pixels.
    logical.PrintText(100, 250, QStringLiteral("Kurve"), CPrintPage::PT_SINGLELINE, 12);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_NEAR(texts()[0].baseline.x(), 1200, 1);
    EXPECT_EQ(texts()[0].font.pixelSize(), 100);
    // The measured text comes back in page units.
    EXPECT_EQ(logical.GetState().lastTop, 100);
    // The text's device height is divided by 6, the device units per page unit vertically (6000 /
    // 1000).
    EXPECT_NEAR(logical.GetState().lastHeight, QFontMetricsF(texts()[0].font, &device).height() / 6, 1);
    // Line takes top, left, bottom and right in inches. One inch maps to device row 600 on the
    // logical page too.
    logical.Line(1.0, 0.0, 1.0, 8.0, 1, 0);
    ASSERT_EQ(shapes().size(), 1u);
    EXPECT_EQ(shapes()[0].points, QPolygon({QPoint(0, 600), QPoint(4800, 600)}));
}

TEST_F(PrintPageTest, TextAtAnInchPositionStartsThereOnTheDevice)
{
    double column = 0.5;
    // PrintTextAt takes the row and the column in inches. It moves the column past the printed
    // text and returns the row below it.
    const double below = page.PrintTextAt(1.0, column, CPrintPage::PT_SINGLELINE, 12, QStringLiteral("Motor 1"));
    ASSERT_EQ(texts().size(), 1u);
    const RecordedText& t = texts()[0];
    EXPECT_EQ(t.text, QStringLiteral("Motor 1"));
    EXPECT_NEAR(t.baseline.x(), 300, 1);
    // The top of the text is the row: the baseline lies one ascent below it.
    const QFontMetricsF metrics(t.font, &device);
    EXPECT_NEAR(t.baseline.y() - metrics.ascent(), 600, 1.5);
    EXPECT_EQ(t.font.pixelSize(), 100); // 12 points at 600 dpi
    EXPECT_EQ(page.GetState().lastTop, 600);
    EXPECT_EQ(page.GetState().left, 300);
    EXPECT_GT(below, 1.0);
    // The row below is the top plus one font height, in inches.
    EXPECT_NEAR(below, 1.0 + metrics.height() / 600.0, 2.0 / 600);
    EXPECT_GT(column, 0.5);
    EXPECT_DOUBLE_EQ(column, page.GetLastColumn());
    EXPECT_GT(page.GetLastColumn(true, true), page.GetLastColumn());
}

TEST_F(PrintPageTest, FlagsChooseTheFont)
{
    struct Case {
        int flags;
        bool bold, italic, underline, strikeOut;
    } cases[] = {
        {CPrintPage::PT_LEFT, false, false, false, false},
        {CPrintPage::PT_BOLD, true, false, false, false},
        {CPrintPage::PT_ITALIC | CPrintPage::PT_UNDERLINE, false, true, true, false},
        {CPrintPage::PT_STRIKEOUT | CPrintPage::PT_BOLD, true, false, false, true},
    };
    for (const auto& c : cases) {
        texts().clear();
        page.PrintText(100, 100, QStringLiteral("x"), c.flags | CPrintPage::PT_SINGLELINE, 10);
        ASSERT_EQ(texts().size(), 1u);
        const QFont& f = texts()[0].font;
        EXPECT_EQ(f.weight() == QFont::Bold, c.bold) << c.flags;
        EXPECT_EQ(f.italic(), c.italic) << c.flags;
        EXPECT_EQ(f.underline(), c.underline) << c.flags;
        EXPECT_EQ(f.strikeOut(), c.strikeOut) << c.flags;
        // 10 x 600 / 72 = 83.3, which rounds to 83.
        EXPECT_EQ(f.pixelSize(), 83) << c.flags; // 10 points at 600 dpi, rounded
    }
}

TEST_F(PrintPageTest, SizeAndFlagsGivenWithATextStayCurrent)
{
    page.PrintText(100, 100, QStringLiteral("Titel"), CPrintPage::PT_BOLD | CPrintPage::PT_SINGLELINE, 15);
    // No size or flags are given here, so the 15 points and bold of the previous call carry on: 15
    // x 600 / 72 = 125.
    page.PrintText(400, 100, QStringLiteral("weiter"));
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1].font.pixelSize(), 125);
    EXPECT_EQ(texts()[1].font.weight(), QFont::Bold);
    EXPECT_EQ(page.GetPointSize(), 15);
    EXPECT_EQ(page.GetTextFlags(), CPrintPage::PT_BOLD | CPrintPage::PT_SINGLELINE);
}

TEST_F(PrintPageTest, TextsOutsideTheRectangleAreNotPrinted)
{
    page.SetRect(0, 0, 3000, 3000);
    // A row past the bottom prints nothing and returns the row it was given. A column past the
    // right returns row 100 with nothing printed. Row 3000 lies on the edge and still prints, so
    // the bounds are inclusive.
    EXPECT_EQ(page.PrintText(3001, 100, QStringLiteral("below")), 3001);
    EXPECT_EQ(page.PrintText(100, 3001, QStringLiteral("right")), 100);
    EXPECT_TRUE(texts().empty());
    page.PrintText(3000, 100, QStringLiteral("on the edge"));
    EXPECT_EQ(texts().size(), 1u);
}

TEST_F(PrintPageTest, RightAlignedAndCentredTextsStandInTheirRectangle)
{
    page.SetRect(0, 0, 3000, 6000);
    // Both texts start at column 1000. Right alignment ends "rechts" at the rectangle's right
    // edge, 3000. Centring puts "mitte" midway between 1000 and 3000, at 2000.
    page.PrintText(100, 1000, QStringLiteral("rechts"), CPrintPage::PT_RIGHT | CPrintPage::PT_SINGLELINE, 10);
    page.PrintText(400, 1000, QStringLiteral("mitte"), CPrintPage::PT_CENTER | CPrintPage::PT_SINGLELINE, 10);
    ASSERT_EQ(texts().size(), 2u);
    const QFontMetricsF metrics(texts()[0].font, &device);
    EXPECT_NEAR(texts()[0].baseline.x() + metrics.horizontalAdvance(QStringLiteral("rechts")), 3000, 2);
    const double centre = texts()[1].baseline.x() + metrics.horizontalAdvance(QStringLiteral("mitte")) / 2;
    EXPECT_NEAR(centre, 2000, 2);
}

TEST_F(PrintPageTest, RegionsOutsideThePageAreRefused)
{
    struct Case {
        double top, left, bottom, right;
        bool made;
    } cases[] = {
        {0.273, 0.43, 10.3, 7.7, false}, // bottom beyond a page 10 inches high
        {0.273, 0.43, 9.9, 7.7, true},
        {-0.1, 0.43, 9.0, 7.7, false},
        {0.273, -0.01, 9.0, 7.7, false},
        {0.273, 0.43, 9.0, 8.01, false},
        {0.0, 0.0, 10.0, 8.0, true},
    };
    // CreateRegion takes top, left, bottom and right. A region must lie inside the 8 x 10-inch
    // page, and a region on exactly its edges is accepted.
    for (const auto& c : cases)
        EXPECT_EQ(page.CreateRegion(c.top, c.left, c.bottom, c.right) != nullptr, c.made)
            << c.top << " " << c.left << " " << c.bottom << " " << c.right;
}

TEST_F(PrintPageTest, RegionsAreLimitedToTheCurrentRectangle)
{
    page.SetRect(0, 0, 3000, 3000);
    // The region asked for reaches 9 x 7 inches but is cut to the 3000-unit rectangle. Its first
    // row and inner left sit one unit inside its 600-unit corner.
    CPrintRegion* region = page.CreateRegion(1.0, 1.0, 9.0, 7.0);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->GetBottom(), 3000);
    EXPECT_EQ(region->GetRight(), 3000);
    EXPECT_EQ(region->GetNextRow(), 601);
    EXPECT_EQ(region->GetInnerLeft(), 601);
}

TEST_F(PrintPageTest, TextsInARegionFollowEachOtherAndLeaveTheStateAsItWas)
{
    page.PrintText(10, 10, QStringLiteral("vorher"), CPrintPage::PT_SINGLELINE, 15);
    const CPrintPage::State before = page.GetState();
    CPrintRegion* region = page.CreateRegion(1.0, 1.0, 3.0, 5.0);
    ASSERT_NE(region, nullptr);
    // Column offset 0.1 inch is 60 units, placed after the inner left of 601. The second call
    // prints below the first and returns a larger row.
    const double first = page.PrintInRegion(region, 0, 0.1, CPrintPage::PT_SINGLELINE, 9, QStringLiteral("eins"));
    const double second = page.PrintInRegion(region, 0, 0.1, CPrintPage::PT_SINGLELINE, 9, QStringLiteral("zwei"));
    ASSERT_EQ(texts().size(), 3u);
    EXPECT_NEAR(texts()[1].baseline.x(), 600 + 1 + 60, 1);
    EXPECT_GT(texts()[2].baseline.y(), texts()[1].baseline.y());
    EXPECT_GT(first, 0.0);
    EXPECT_GT(second, first);
    const CPrintPage::State& after = page.GetState();
    // Each region call saves and restores the page state, so the size, flags and rectangle are as
    // before and no saved state is left on the stack.
    EXPECT_EQ(after.pointSize, before.pointSize);
    EXPECT_EQ(after.textFlags, before.textFlags);
    EXPECT_EQ(QRect(after.left, after.top, after.right, after.bottom), QRect(before.left, before.top, before.right, before.bottom));
    EXPECT_EQ(page.GetStateDepth(), 0);
    // A null region prints nothing and returns 0.
    EXPECT_EQ(page.PrintInRegion(nullptr, 0, 0, 0, 9, QStringLiteral("x")), 0.0);
}

TEST_F(PrintPageTest, ARowBelowTheRegionPrintsNothing)
{
    CPrintRegion* region = page.CreateRegion(1.0, 1.0, 2.0, 5.0);
    ASSERT_NE(region, nullptr);
    // A row offset of 1.5 inches falls below a region one inch high. Nothing prints, and the
    // region's next row stays 601.
    page.PrintInRegion(region, 1.5, 0.1, CPrintPage::PT_SINGLELINE, 9, QStringLiteral("unsichtbar"));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(region->GetNextRow(), 601);
}

TEST_F(PrintPageTest, LinesAndFramesCarryTheirStyle)
{
    struct Case {
        int flags;
        int width;
        Qt::PenStyle line;
    } cases[] = {
        {0, 1, Qt::SolidLine},
        {CPrintPage::LS_DASHED, 1, Qt::DashLine},
        {CPrintPage::LS_DOTTED, 1, Qt::DotLine},
        {CPrintPage::LS_DASHDOT, 1, Qt::DashDotLine},
        {CPrintPage::LS_DASHDOTDOT, 1, Qt::DashDotDotLine},
        {CPrintPage::LS_DASHED | CPrintPage::LS_DOTTED, 1, Qt::DashLine},
        {CPrintPage::LS_DASHED, 3, Qt::SolidLine}, // wide pens are solid, as on Windows
    };
    // Line(1.0, 0.5, 1.0, 7.5) maps to (300, 600)-(4500, 600). Dashed wins over dotted when both
    // flags are set, and a pen 3 wide is solid whatever the flags.
    for (const auto& c : cases) {
        shapes().clear();
        page.Line(1.0, 0.5, 1.0, 7.5, c.width, c.flags);
        ASSERT_EQ(shapes().size(), 1u);
        const RecordedShape& s = shapes()[0];
        EXPECT_FALSE(s.closed);
        EXPECT_EQ(s.points, QPolygon({QPoint(300, 600), QPoint(4500, 600)}));
        EXPECT_EQ(s.pen.style(), c.line) << c.flags;
        EXPECT_EQ(s.pen.width(), c.width);
        EXPECT_EQ(s.pen.color(), QColor(Qt::black));
    }
    // Flags passed to Line do not stay current.
    EXPECT_EQ(page.GetLineFlags(), 0);

    // Frames know only dashed and dotted; boxes take the stock fills.
    struct Frame {
        int lineFlags, fillFlags;
        Qt::PenStyle style;
        Qt::BrushStyle brush;
        QColor fill;
    } frames[] = {
        {CPrintPage::LS_DASHDOT, 0, Qt::SolidLine, Qt::NoBrush, QColor()},
        {CPrintPage::LS_DOTTED, CPrintPage::FILL_LIGHTGRAY, Qt::DotLine, Qt::SolidPattern, QColor(192, 192, 192)},
        {0, CPrintPage::FILL_BLACK, Qt::SolidLine, Qt::SolidPattern, QColor(Qt::black)},
        {0, CPrintPage::FILL_GRAY | CPrintPage::FILL_BLACK, Qt::SolidLine, Qt::SolidPattern, QColor(128, 128, 128)},
    };
    // Region 1 to 2 by 1 to 3 inches is framed at 600..1800 x 600..1200. Dash-dot falls back to
    // solid for frames, and gray wins over black when both fills are set.
    for (const auto& f : frames) {
        shapes().clear();
        page.SetLineFlags(f.lineFlags);
        page.SetFillFlags(f.fillFlags);
        CPrintRegion* region = page.CreateRegion(1.0, 1.0, 2.0, 3.0);
        ASSERT_NE(region, nullptr);
        region->DrawFrame(1);
        ASSERT_EQ(shapes().size(), 1u);
        const RecordedShape& s = shapes()[0];
        EXPECT_TRUE(s.closed);
        EXPECT_EQ(s.points, QPolygon({QPoint(600, 600), QPoint(1800, 600), QPoint(1800, 1200), QPoint(600, 1200)}));
        EXPECT_EQ(s.pen.style(), f.style);
        EXPECT_EQ(s.brush.style(), f.brush);
        if (f.fill.isValid()) {
            EXPECT_EQ(s.brush.color(), f.fill);
        }
    }
}

TEST_F(PrintPageTest, SavedStatesStackWithoutLimit)
{
    // Each of the 50 levels saves the current state and then sets its own point size.
    for (int i = 0; i < 50; ++i) {
        page.SaveState();
        page.SetPointSize(i + 1);
    }
    EXPECT_EQ(page.GetStateDepth(), 50);
    // Restoring pops sizes in reverse order. Past the last saved state, RestoreState returns false
    // and the default size remains.
    for (int i = 50; i > 0; --i) {
        EXPECT_EQ(page.GetPointSize(), i);
        EXPECT_TRUE(page.RestoreState());
    }
    EXPECT_EQ(page.GetPointSize(), CPrintPage::kDefaultPointSize);
    EXPECT_FALSE(page.RestoreState());
}

TEST_F(PrintPageTest, FaceNamesComeBackByValue)
{
    CPrintPage other(0, 0, 4800, 6000, painter);
    // Each page starts with "Times New Roman", and SetFontFace returns the previous face.
    const QString first = page.SetFontFace(QStringLiteral("Arial"));
    const QString second = other.SetFontFace(QStringLiteral("Courier New"));
    EXPECT_EQ(first, QStringLiteral("Times New Roman"));
    EXPECT_EQ(second, QStringLiteral("Times New Roman"));
    EXPECT_EQ(page.SetFontFace(QStringLiteral("Times New Roman")), QStringLiteral("Arial"));
    // first kept its value after the face changed again, so the returned name is a copy.
    EXPECT_EQ(first, QStringLiteral("Times New Roman"));
}

TEST_F(PrintPageTest, LineSpacingLowersTheNextRow)
{
    const int plain = page.PrintText(100, 100, QStringLiteral("a"), CPrintPage::PT_SINGLELINE, 12);
    page.SetLineSpacing(1.5);
    // No size is given, so 12 points carry on, and 1.5 spacing lowers the returned row.
    const int spaced = page.PrintText(100, 100, QStringLiteral("a"));
    EXPECT_EQ(spaced - plain, 50); // half of 12 points at 600 dpi
}

// The reports name Windows faces; fontconfig must give the metric-compatible Liberation faces,
// or row heights and rows per page change.
TEST(PrintFontsTest, WindowsFacesResolveToLiberation)
{
    struct Case {
        const char* face;
        const char* family;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& c : cases) {
        QProcess match;
        // fc-match prints the matched families separated by commas, and any of them may be the
        // expected one.
        match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family}"), QString::fromLatin1(c.face)});
        ASSERT_TRUE(match.waitForFinished(60000)) << "fc-match did not run";
        EXPECT_TRUE(QString::fromUtf8(match.readAllStandardOutput()).split(u',').contains(QLatin1String(c.family)))
            << c.face;
        QFont font(QString::fromLatin1(c.face));
        font.setPixelSize(75);
        // QFontInfo checks the family Qt itself resolves for the face at 75 pixels, not only
        // fontconfig's answer.
        EXPECT_EQ(QFontInfo(font).family(), QLatin1String(c.family)) << c.face;
    }
}

} // namespace
