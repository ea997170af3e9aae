// The printed chart on its page, looked at as a picture: the chart lies inside the page frame of
// the report header, so the frame's bottom line is drawn whole below it.
#include "KeepPicture.h"
#include "ModelTestSupport.h"
#include "datalogging/DataLoggingGraphView.h"
#include "datalogging/DataLoggingPrintView.h"
#include "recording/LineAttributes.h"

#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr int kDpi = 50;

bool dark(const QImage& page, int x, int y)
{
    return qGray(page.pixel(x, y)) < 128;
}

// The share of dark pixels on the row between the columns.
double darkShare(const QImage& page, int y, int left, int right)
{
    int n = 0;
    for (int x = left; x <= right; ++x)
        n += dark(page, x, y);
    return double(n) / (right - left + 1);
}

TEST(DataLoggingPrintLayoutTest, TheChartStaysInsideThePageFrame)
{
    PlantSettings settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CDataLoggingGraphView view;
    view.resize(500, 300);
    const double t0 = 46000.0;
    view.SetCurveAttributes(0, CLineAttributes(0x000000FF, 1, 0, 0x00FF0000, 1, 0, 1, 0, 800, 1));
    view.SetCurveData(0, {t0, t0 + 30 * kSecond, t0 + 60 * kSecond}, {100, 700, 400});
    view.SetYRange({0, 800});
    view.SetXRange({t0, t0 + 60 * kSecond});

    // The landscape header's frame, 10.74 inches wide, fits on A4 paper.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    CDataLoggingPrintView print(&view);
    print.SetPrinter(&printer);
    print.SetCaption(QStringLiteral("G1 - Druck"));
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    ASSERT_TRUE(print.PrintToPdf(pdf));

    QProcess pdftoppm;
    // Without smoothing a hairline is a whole pixel.
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-aa"), QStringLiteral("no"),
                    QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"),
                    QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0)
        GTEST_SKIP() << "pdftoppm is not available";
    const QImage page = QImage(dir.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    keepPicture(page, QStringLiteral("datalogging_print_frame.png"));

    // The frame's top line: the first row that is dark over most of the page's width.
    int top = -1;
    for (int y = 0; y < page.height() && top < 0; ++y)
        if (darkShare(page, y, 0, page.width() - 1) > 0.8)
            top = y;
    ASSERT_GE(top, 0);
    int left = 0;
    while (left < page.width() && !dark(page, left, top))
        ++left;
    int right = page.width() - 1;
    while (right > left && !dark(page, right, top))
        --right;
    // The bottom line lies 7.7 inches below the top line and is drawn from edge to edge.
    const int bottom = top + qRound(7.7 * kDpi);
    ASSERT_LT(bottom + 1, page.height());
    double best = 0;
    for (int y = bottom - 1; y <= bottom + 1; ++y)
        best = std::max(best, darkShare(page, y, left, right));
    EXPECT_GT(best, 0.98) << "frame " << left << "," << top << " - " << right << "," << bottom;
    // The chart is printed inside the frame: its curve lies above the bottom line.
    int blueBelow = 0;
    for (int y = bottom + 2; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            blueBelow += c.blue() > 180 && c.red() < 90 && c.green() < 90;
        }
    EXPECT_EQ(blueBelow, 0);
}

} // namespace
