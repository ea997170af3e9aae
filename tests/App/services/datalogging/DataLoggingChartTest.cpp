/*
 * Tests the data-logging chart pieces one by one and then together. ReduceCurve thins a curve to
 * the first, lowest, highest and last point of each pixel column. ComputeXRange and the Y-range
 * functions choose the axes, and DataLoggingChartSettings persists those choices.
 * CDataLoggingGraphView fills curves from a device's recording ring buffer, draws them with screen
 * or printer pens and saves pictures. CDataLoggingPrintView prints the chart to a PDF, which is
 * then rasterised with pdftoppm and measured pixel by pixel using the dark/darkShare helpers.
 */
#include "KeepPicture.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "TestValues.h"
#include "WriterRules.h"
#include "FormatedString.h"
#include "SystemErrorText.h"
#include "datalogging/CurveReduction.h"
#include "datalogging/DataLoggingChartSettings.h"
#include "datalogging/DataLoggingGraphView.h"
#include "datalogging/DataLoggingPrintView.h"
#include "recording/CyclicBuffer.h"
#include "recording/LineAttributes.h"
#include "recording/RecordTime.h"
#include "tree/BaseTool.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <QLineSeries>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <cerrno>

using namespace nb;
using namespace nb::test;

namespace {

// Record times count in days, so one second is 1/86400 of a unit; 30 * kSecond after t0 is 30
// seconds later, as the ring-buffer test's check of 12:00:30 confirms.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Returns a formatted string parsed from UTF-8 text, used below to give a value its display format
// and unit.
CFormatedString parsed(const char* text)
{
    CFormatedString s;
    s.Parse(QString::fromUtf8(text));
    return s;
}

// A one-word value shown as a whole number in bar, range 0 to 1000.
void shapeValue(TestUint& value)
{
    value.SetFormat(parsed("00000"));
    value.SetUnit(parsed("bar"));
    value.SetRange(0, 1000);
    value.SetValid(1);
}

// A pixel counts as dark when its grey level, on the 0 to 255 scale of qGray, is below the middle,
// 128.
bool dark(const QImage& page, int x, int y)
{
    return qGray(page.pixel(x, y)) < 128;
}

// The share of dark pixels on the row between the columns.
double darkShare(const QImage& page, int y, int left, int right)
{
    // Both columns are included, so right must be at least left; otherwise the divisor is zero or
    // negative.
    int n = 0;
    for (int x = left; x <= right; ++x)
        n += dark(page, x, y);
    return double(n) / (right - left + 1);
}

std::vector<QPointF> toVector(const QList<QPointF>& list)
{
    return std::vector<QPointF>(list.begin(), list.end());
}

} // namespace

TEST(CurveReductionTest, KeepsFirstLowHighLastOfEachColumn)
{
    struct Case {
        const char* name;
        std::vector<double> xs;
        std::vector<double> ys;
        double xMin;
        double xMax;
        int columns;
        std::vector<QPointF> expected;
    };
    // Worked example for "two columns": the range 0 to 10 in 2 columns gives each column a width
    // of 5. Column 0 holds x 0 to 3 with y 1,8,2,3, so it keeps the first point (0,1), which is
    // also the low, then the high (1,8) and the last (3,3). Column 1 holds x 6 to 9 with y
    // 4,0,9,5, so it keeps the first (6,4), the low (7,0), the high (8,9) and the last (9,5). Low
    // and high keep their order in time, and x = 10 still lies inside the range.
    const Case cases[] = {
        {"one column keeps its four points in order", {0, 1, 2, 3, 4, 5}, {5, 9, 1, 7, 3, 6}, 0, 10, 1,
         {{0, 5}, {1, 9}, {2, 1}, {5, 6}}},
        {"low before high", {0, 1, 2, 3}, {5, 1, 9, 6}, 0, 10, 1, {{0, 5}, {1, 1}, {2, 9}, {3, 6}}},
        {"first and last that are extremes are not doubled", {0, 1, 2}, {1, 5, 9}, 0, 10, 1, {{0, 1}, {2, 9}}},
        {"one point per column passes as it is", {0, 1, 2, 3}, {4, 3, 2, 1}, 0, 4, 4,
         {{0, 4}, {1, 3}, {2, 2}, {3, 1}}},
        {"two columns", {0, 1, 2, 3, 6, 7, 8, 9}, {1, 8, 2, 3, 4, 0, 9, 5}, 0, 10, 2,
         {{0, 1}, {1, 8}, {3, 3}, {6, 4}, {7, 0}, {8, 9}, {9, 5}}},
        {"points outside the range are left out", {-2, -1, 0, 5, 10, 11}, {1, 2, 3, 4, 5, 6}, 0, 10, 10,
         {{0, 3}, {5, 4}, {10, 5}}},
        {"non-finite points are left out", {0, 1, kNan, 3}, {1, kNan, 2, 4}, 0, 10, 10, {{0, 1}, {3, 4}}},
        {"a time that goes back starts a new run", {0, 5, 1}, {1, 2, 3}, 0, 10, 1, {{0, 1}, {1, 3}}},
        {"empty range", {0, 1}, {1, 2}, 5, 5, 10, {}},
        {"no columns", {0, 1}, {1, 2}, 0, 10, 0, {}},
        {"no points", {}, {}, 0, 10, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ReduceCurve reads the two arrays in parallel, so xs and ys must have the same length;
        // the count comes from xs.
        EXPECT_EQ(toVector(ReduceCurve(c.xs.data(), c.ys.data(), c.xs.size(), c.xMin, c.xMax, c.columns)),
                  c.expected);
    }
}

TEST(CurveReductionTest, MillionsOfPointsBecomeAFewPerColumnWithEveryPeak)
{
    // The y values form a sawtooth from 0 to 999 over two million points. The single spike and the
    // single dip must both survive the thinning, the output must stay within one to four points
    // per column, and x must strictly increase.
    const size_t n = 2'000'000;
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    for (size_t i = 0; i < n; ++i) {
        xs[i] = double(i);
        ys[i] = double(i % 1000);
    }
    ys[1'234'567] = 5000; // a single spike
    ys[7] = -300;         // and a single dip
    const int columns = 800;
    const QList<QPointF> out = ReduceCurve(xs.data(), ys.data(), n, 0, double(n - 1), columns);
    EXPECT_LE(out.size(), 4 * columns);
    EXPECT_GE(out.size(), columns);
    double low = 1e9;
    double high = -1e9;
    for (int i = 0; i < out.size(); ++i) {
        low = std::min(low, out[i].y());
        high = std::max(high, out[i].y());
        if (i > 0) {
            EXPECT_LT(out[i - 1].x(), out[i].x());
        }
    }
    EXPECT_EQ(low, -300);
    EXPECT_EQ(high, 5000);
    // The very first and very last input points are kept as they are.
    EXPECT_EQ(out.front(), QPointF(0, 0));
    EXPECT_EQ(out.back(), QPointF(double(n - 1), double((n - 1) % 1000)));
}

TEST(DataLoggingChartRangeTest, XRanges)
{
    const double t0 = 45000.5;
    struct Case {
        const char* name;
        int setting;
        double oldest;
        double newest;
        double span;
        double lastN;
        ChartRange expected;
    };
    const ChartRange dates{t0 + 10 * kSecond, t0 + 20 * kSecond};
    // Setting 0 shows the whole recording but never less than the span, setting 1 uses the given
    // dates, and setting 2 shows the last N seconds, reaching back no earlier than the oldest
    // record. For example, 900 s recorded with the last 300 s asked gives t0+600 s to t0+900 s,
    // while only 120 s recorded still shows 300 s counted from the oldest record.
    const Case cases[] = {
        {"full, shorter than the span: the span from the oldest", 0, t0, t0 + 120 * kSecond, 300, 60,
         {t0, t0 + 300 * kSecond}},
        {"full, exactly the span", 0, t0, t0 + 300 * kSecond, 300, 60, {t0, t0 + 300 * kSecond}},
        {"full, longer than the span: to the newest", 0, t0, t0 + 900 * kSecond, 300, 60, {t0, t0 + 900 * kSecond}},
        {"given dates", 1, t0, t0 + 900 * kSecond, 300, 60, dates},
        {"last 300 s of 120 s: from the oldest", 2, t0, t0 + 120 * kSecond, 900, 300, {t0, t0 + 300 * kSecond}},
        {"last 300 s of exactly 300 s", 2, t0, t0 + 300 * kSecond, 900, 300, {t0, t0 + 300 * kSecond}},
        {"last 300 s of 900 s: to the newest", 2, t0, t0 + 900 * kSecond, 900, 300,
         {t0 + 600 * kSecond, t0 + 900 * kSecond}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartRange r = ComputeXRange(c.setting, c.oldest, c.newest, c.span, c.lastN, dates);
        EXPECT_NEAR(r.start, c.expected.start, 1e-9);
        EXPECT_NEAR(r.end, c.expected.end, 1e-9);
    }
}

TEST(DataLoggingChartRangeTest, YRanges)
{
    PlantSettings settings;
    CBaseTool tool(nullptr);
    TestUint value(41, VALUE_READABLE, &tool);
    shapeValue(value);
    const ChartRange valueRange{0, 1000};

    struct Case {
        const char* name;
        int ownScale;
        bool withValue;
        ChartRange expected;
    };
    // The line's own scale, -50 to 250, wins when it is switched on or when there is no value;
    // otherwise the value's range of 0 to 1000, set by shapeValue, is used.
    const Case cases[] = {
        {"own scale", 1, true, {-50, 250}},
        {"own scale without value", 1, false, {-50, 250}},
        {"value's range", 0, true, valueRange},
        {"no value: the scale", 0, false, {-50, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLineAttributes line;
        line.SetScaleMin(-50);
        line.SetScaleMax(250);
        line.SetOwnScale(c.ownScale);
        line.SetValue(c.withValue ? &value : nullptr);
        const ChartRange r = ComputeCurveYRange(line);
        EXPECT_EQ(r.start, c.expected.start);
        EXPECT_EQ(r.end, c.expected.end);
    }
    // With setting 1 the given bounds are used; with setting 0 the value's range is used; with no
    // value, setting 0 keeps the given end of 800.
    const ChartRange given = ComputeSingleYRange(1, 100, 400, &value);
    EXPECT_EQ(given.start, 100);
    EXPECT_EQ(given.end, 400);
    const ChartRange own = ComputeSingleYRange(0, 100, 400, &value);
    EXPECT_EQ(own.start, valueRange.start);
    EXPECT_EQ(own.end, valueRange.end);
    const ChartRange none = ComputeSingleYRange(0, 0, 800, nullptr);
    EXPECT_EQ(none.end, 800);
}

TEST(DataLoggingChartSettingsTest, DefaultsAndRoundTrip)
{
    PlantSettings settings;
    DataLoggingChartSettings s;
    // A fresh Load gives the defaults: the last 300 seconds on the X axis, and the Y setting 0
    // with bounds 0 to 800.
    s.Load();
    EXPECT_EQ(s.xSetting, 2);
    EXPECT_EQ(s.lastNSeconds, 300);
    EXPECT_EQ(s.ySetting, 0);
    EXPECT_EQ(s.yStart, 0);
    EXPECT_EQ(s.yEnd, 800);

    const double start = RecordTimeFromDateTime(QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30)));
    const double end = RecordTimeFromDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 5)));
    s.xSetting = 1;
    s.xDates = {start, end};
    s.lastNSeconds = 600;
    s.ySetting = 1;
    // The Y bounds include a negative number and 32767, so the round trip is checked with values
    // well away from the defaults.
    s.yStart = -10000;
    s.yEnd = 32767;
    ASSERT_TRUE(s.Save());
    DataLoggingChartSettings read;
    read.Load();
    EXPECT_EQ(read.xSetting, 1);
    EXPECT_NEAR(read.xDates.start, start, 1e-9);
    EXPECT_NEAR(read.xDates.end, end, 1e-9);
    EXPECT_EQ(read.lastNSeconds, 600);
    EXPECT_EQ(read.ySetting, 1);
    EXPECT_EQ(read.yStart, -10000);
    EXPECT_EQ(read.yEnd, 32767);

    // Dates that cannot be read fall back to the whole recording.
    ASSERT_TRUE(CModelSettings::Installed()->SetRegString(QStringLiteral("DataLoggingXStartDATE"),
                                                          QStringLiteral("gestern")));
    read.Load();
    EXPECT_EQ(read.xSetting, 0);
}

TEST(DataLoggingGraphViewTest, Pens)
{
    struct Case {
        const char* name;
        int enablePrinter;
        bool printing;
        QColor colour;
        int width;
        Qt::PenStyle style;
    };
    // Colours are Windows COLORREF values with red in the low byte, so 0x00332211 becomes RGB
    // 11,22,33. Printing makes lines three times as thick: the screen width of 2 becomes 6 when
    // there are no printer settings. When the printer settings are switched on, their colour is
    // used with a width of 3 and a dashed line.
    const Case cases[] = {
        {"screen", 0, false, QColor(0x11, 0x22, 0x33), 2, Qt::SolidLine},
        {"screen with printer settings", 1, false, QColor(0x11, 0x22, 0x33), 2, Qt::SolidLine},
        {"printing without own settings: screen pen, three times as thick", 0, true, QColor(0x11, 0x22, 0x33), 6,
         Qt::SolidLine},
        {"printing with own settings", 1, true, QColor(0xC0, 0xB0, 0xA0), 3, Qt::DashLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLineAttributes line(0x00332211, 2, 0, 0x00A0B0C0, 1, 1, c.enablePrinter, 0, 800, 0);
        const QPen pen = CDataLoggingGraphView::CurvePen(line, c.printing);
        EXPECT_EQ(pen.color(), c.colour);
        EXPECT_EQ(pen.width(), c.width);
        EXPECT_EQ(pen.style(), c.style);
    }
    // Windows pen style numbers 0 to 4 map to the matching Qt styles, 5 means no pen, and 6 maps
    // back to a solid line.
    const Qt::PenStyle styles[] = {Qt::SolidLine,  Qt::DashLine,       Qt::DotLine, Qt::DashDotLine,
                                   Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    for (int style = 0; style < 7; ++style)
        EXPECT_EQ(CDataLoggingGraphView::PenStyleFromWindows(style), styles[style]) << style;
}

namespace {

// A device recording value 41 (one word) in its data-logging buffer, held in memory.
struct RecordingTool {
    // The buffer records once per interval of 1 over a span of capacity - 1, which lets it hold
    // capacity records: a ring of 100 gives exactly 100 points in the tests below.
    explicit RecordingTool(int capacity)
    {
        value = new TestUint(41, VALUE_READABLE, &tool);
        value->SetNameText(QStringLiteral("Druck"));
        shapeValue(*value);
        // The value must be in the recorded set before BuildRecordMaps and SetupRecordingBuffer
        // run, so that the buffer has a column for it.
        tool.GetRecordedValues().Add(value);
        tool.BuildRecordMaps();
        RecordingBufferInfo info;
        info.interval = 1;
        info.span = capacity - 1;
        EXPECT_EQ(tool.SetupRecordingBuffer(RECORDING_DATALOG, RECORDING_NEW, info), 1);
    }
    // Each record is the single 16-bit word of value 41, stored at the given time; AddRecord
    // returns 1 when it succeeds.
    void add(uint16_t word, double time) { EXPECT_EQ(tool.GetRecordingBuffer(RECORDING_DATALOG)->AddRecord(&word, time), 1); }

    PlantSettings settings;
    CBaseTool tool{nullptr};
    TestUint* value = nullptr;
};

} // namespace

TEST(DataLoggingGraphViewTest, FillCurveFromTheRingBuffer)
{
    RecordingTool rec(100);
    const double t0 = RecordTimeFromDateTime(QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0)));
    // 130 records in a ring of 100: the oldest 30 are gone.
    for (int i = 0; i < 130; ++i)
        rec.add(uint16_t(i), t0 + i * kSecond);

    CDataLoggingGraphView view;
    view.resize(800, 400);
    ASSERT_TRUE(view.FillCurve(3, rec.value, true));
    // 130 records were written, so records 30 to 129 remain: the oldest lies 30 s after t0 and
    // holds the value 30.
    EXPECT_EQ(view.CurvePointCount(3), 100);
    EXPECT_NEAR(view.GetOldest(), t0 + 30 * kSecond, 1e-9);
    EXPECT_NEAR(view.GetNewest(), t0 + 129 * kSecond, 1e-9);
    EXPECT_EQ(view.GetYTitle(), QStringLiteral("bar"));

    view.SetXRange(ComputeXRange(0, view.GetOldest(), view.GetNewest(), 300, 300, {}));
    const QList<QPointF> shown = view.Series(3)->points();
    ASSERT_EQ(shown.size(), 100); // fewer points than columns: all of them
    EXPECT_EQ(shown.front().y(), 30);
    EXPECT_EQ(shown.back().y(), 129);
    // The chart's X axis is in milliseconds since the epoch, so the first shown point converts
    // back to 12:00:30.
    EXPECT_EQ(qint64(shown.front().x()), QDateTime(QDate(2026, 5, 4), QTime(12, 0, 30)).toMSecsSinceEpoch());

    // The last 60 s only.
    view.SetXRange(ComputeXRange(2, view.GetOldest(), view.GetNewest(), 300, 60, {}));
    // The last 60 s, from 69 through 129 inclusive, hold 61 points, because both ends of the range
    // are included.
    EXPECT_EQ(view.Series(3)->points().size(), 61);
    EXPECT_EQ(view.Series(3)->points().front().y(), 69);

    // No value: nothing drawn.
    EXPECT_TRUE(view.FillCurve(3, nullptr, false));
    EXPECT_EQ(view.CurvePointCount(3), 0);
    EXPECT_TRUE(view.Series(3)->points().isEmpty());
}

TEST(DataLoggingGraphViewTest, RefillsReadOnlyNewRecordsAndMatchAFullRead)
{
    RecordingTool rec(100);
    const double t0 = RecordTimeFromDateTime(QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0)));
    CDataLoggingGraphView live;
    live.resize(800, 400);
    int added = 0;
    struct Step {
        const char* name;
        int add;
        int points;
    };
    // Records accumulate over the steps: 80, then still 80, then 110, 111, 211 and 461 in total.
    // Once past 100 the ring holds only the newest 100, and after each step the incrementally
    // refilled view must match a view read from scratch.
    const Step steps[] = {
        {"first fill", 80, 80},       {"nothing new", 0, 80},     {"the ring wraps", 30, 100},
        {"one more", 1, 100},         {"exactly one ring", 100, 100}, {"more than a ring", 250, 100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int i = 0; i < step.add; ++i, ++added)
            rec.add(uint16_t(added), t0 + added * kSecond);
        ASSERT_TRUE(live.FillCurve(0, rec.value, false));
        CDataLoggingGraphView fresh;
        ASSERT_TRUE(fresh.FillCurve(0, rec.value, false));
        EXPECT_EQ(live.CurvePointCount(0), step.points);
        EXPECT_EQ(fresh.CurvePointCount(0), step.points);
        EXPECT_EQ(live.GetOldest(), fresh.GetOldest());
        EXPECT_EQ(live.GetNewest(), fresh.GetNewest());
        // The newest time always belongs to the last record written, added - 1 seconds after t0.
        EXPECT_NEAR(live.GetNewest(), t0 + (added - 1) * kSecond, 1e-9);
        const ChartRange all{live.GetOldest(), live.GetNewest()};
        live.SetXRange(all);
        fresh.SetXRange(all);
        EXPECT_EQ(live.Series(0)->points(), fresh.Series(0)->points());
        EXPECT_EQ(live.Series(0)->points().back().y(), double(added - 1));
    }
}

TEST(DataLoggingGraphViewTest, EmptyRecordingShowsNowAndAValueWithoutRecordingFails)
{
    RecordingTool rec(10);
    CDataLoggingGraphView view;
    const double before = CurrentRecordTime();
    // With no records the curve is empty, and both ends of the time range become the current time,
    // which is no earlier than the moment read before the call.
    ASSERT_TRUE(view.FillCurve(0, rec.value, false));
    EXPECT_EQ(view.CurvePointCount(0), 0);
    EXPECT_GE(view.GetOldest(), before);
    EXPECT_EQ(view.GetOldest(), view.GetNewest());

    TestUint stranger(50, VALUE_READABLE, &rec.tool); // not recorded
    // A value that was never added to the recorded set cannot be filled, so FillCurve returns
    // false and leaves the curve empty.
    EXPECT_FALSE(view.FillCurve(1, &stranger, false));
    EXPECT_EQ(view.CurvePointCount(1), 0);
}

TEST(DataLoggingGraphViewTest, LongRecordingReachesTheChartThinned)
{
    CDataLoggingGraphView view;
    view.resize(900, 500);
    // Grabbing lays the chart out, so the plot area has its real width before the number of
    // columns is read.
    view.grab(); // lays the chart out
    const size_t n = 200'000;
    const double t0 = 46000.0;
    std::vector<double> times(n);
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) {
        times[i] = t0 + double(i) * kSecond;
        values[i] = double(i % 50);
    }
    values[150'000] = 700;
    view.SetCurveData(0, std::move(times), std::move(values));
    view.SetYRange({0, 800});
    view.SetXRange({t0, t0 + double(n) * kSecond});
    const int columns = int(view.chart()->plotArea().width());
    ASSERT_GT(columns, 100);
    const QList<QPointF> shown = view.Series(0)->points();
    // Up to four points per column are allowed, with one column to spare; the single value of 700
    // must still be among them.
    EXPECT_LE(shown.size(), 4 * (columns + 1));
    double high = 0;
    for (const QPointF& p : shown)
        high = std::max(high, p.y());
    EXPECT_EQ(high, 700);
}

TEST(DataLoggingGraphViewTest, DrawsCurvesWithTheirPens)
{
    CDataLoggingGraphView view;
    view.resize(600, 300);
    const double t0 = 46000.0;
    std::vector<double> times;
    std::vector<double> low;
    std::vector<double> high;
    for (int i = 0; i <= 60; ++i) {
        times.push_back(t0 + i * kSecond);
        low.push_back(200);
        high.push_back(600);
    }
    view.SetCurveData(0, times, low);
    view.SetCurveData(1, times, high);
    // The COLORREF 0x000000FF is red and 0x00FF0000 is blue. The curves lie at 200 and 600 on an
    // axis from 0 to 800.
    view.SetCurveAttributes(0, CLineAttributes(0x000000FF, 3, 0, 0, 1, 0, 0, 0, 800, 1)); // red
    view.SetCurveAttributes(1, CLineAttributes(0x00FF0000, 3, 0, 0, 1, 0, 0, 0, 800, 1)); // blue
    view.SetYRange({0, 800});
    view.SetXRange({t0, t0 + 60 * kSecond});
    view.SetYTitle(QStringLiteral("bar"));
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    keepPicture(image, QStringLiteral("datalogging_chart.png"));

    const QRectF plot = view.chart()->plotArea();
    const int x = int(plot.center().x());
    // Maps a value to a pixel row: 200 on the 0 to 800 axis lies a quarter of the plot's height
    // above its bottom. Then two rows either side are searched to allow for the pen width and
    // rounding.
    auto rowOf = [&](double value) { return int(std::lround(plot.bottom() - value / 800.0 * plot.height())); };
    auto hasColour = [&](int row, QColor colour) {
        for (int y = row - 2; y <= row + 2; ++y) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(hasColour(rowOf(200), QColor(255, 0, 0)));
    EXPECT_TRUE(hasColour(rowOf(600), QColor(0, 0, 255)));
}

TEST(DataLoggingGraphViewTest, SavesThePictureAsBitmapOrJpeg)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CDataLoggingGraphView view;
    view.resize(400, 250);
    const double t0 = 46000.0;
    view.SetCurveAttributes(0, CLineAttributes(0x000000FF, 4, 0, 0, 1, 0, 0, 0, 800, 1));
    view.SetCurveData(0, {t0, t0 + 60 * kSecond}, {400, 400});
    view.SetYRange({0, 800});
    view.SetXRange({t0, t0 + 60 * kSecond});

    struct Case {
        const char* name;
        const char* format;
        bool saved;
        int cause; // the system's reason the message names
    };
    // The format follows the file extension, whatever its case. A .png name is refused with a
    // message, and so is a path whose directory does not exist; for that one the message must end
    // with the system's error text for ENOENT.
    const Case cases[] = {{"chart.bmp", "bmp", true, 0},          {"chart.JPG", "jpeg", true, 0},
                          {"chart.jpeg", "jpeg", true, 0},        {"chart.png", nullptr, false, 0},
                          {"missing/chart.bmp", nullptr, false, ENOENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(view.SaveImage(path), c.saved);
        if (!c.saved) {
            EXPECT_FALSE(QFile::exists(path));
            ASSERT_EQ(messages.boxes().size(), 1u);
            EXPECT_TRUE(messages.boxes()[0].text.contains(path));
            if (c.cause != 0)
                EXPECT_TRUE(messages.boxes()[0].text.endsWith(QStringLiteral("\n\n") + FileErrorText(path, c.cause)))
                    << messages.boxes()[0].text.toStdString();
            continue;
        }
        EXPECT_TRUE(messages.boxes().empty());
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        const QImage image = reader.read();
        // The saved picture has the widget's size. The curve at 400 is halfway up the 0 to 800
        // axis, so the plot's centre pixel must be red.
        ASSERT_EQ(image.size(), view.size());
        // The red curve across the middle of the plot.
        const QRectF plot = view.chart()->plotArea();
        const QColor mid = image.pixelColor(int(plot.center().x()), int(std::lround(plot.center().y())));
        EXPECT_GT(mid.red(), 200);
        EXPECT_LT(mid.green(), 80);
    }

    // The context menu offers exactly one action, which saves the picture.
    std::unique_ptr<QMenu> menu(view.CreateContextMenu());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Grafik &speichern unter..."));
}

TEST(DataLoggingGraphViewTest, SavingThePictureFollowsNoStrangersLinkAndKeepsOwnerAndMode)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    CDataLoggingGraphView view;
    view.resize(120, 80);
    test::ExpectWriterRules(QStringLiteral("chart.bmp"), [&view](const QString& path) { return view.SaveImage(path); });
}

TEST(DataLoggingPrintViewTest, PrintsTheChartOnALandscapePage)
{
    PlantSettings settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CDataLoggingGraphView view;
    view.resize(500, 300);
    const double t0 = 46000.0;
    // The screen pen is red, and the printer pen, switched on here, is blue.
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
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    // The screen pens are back after the print, and the chart its own size.
    EXPECT_FALSE(view.IsPrinting());
    EXPECT_EQ(view.Series(0)->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(view.size(), QSize(500, 300));

    QProcess pdftoppm;
    // Without smoothing a hairline is a whole pixel.
    constexpr int dpi = 40;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aa"), QStringLiteral("no"),
                    QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"),
                    QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    // Skips the test instead of failing it when pdftoppm cannot be run or returns an error.
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0)
        GTEST_SKIP() << "pdftoppm is not available";
    const QImage page = QImage(dir.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    keepPicture(page, QStringLiteral("datalogging_print.png"));
    EXPECT_GT(page.width(), page.height()); // landscape
    // The curve is printed with the blue printer pen, below the header.
    int blue = 0;
    int red = 0;
    // Only rows below the top 2/9 of the page are scanned, so the header is left out. There must
    // be blue curve pixels, and no red ones, since the screen pen must not reach the print.
    for (int y = page.height() * 2 / 9; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            blue += c.blue() > 180 && c.red() < 90 && c.green() < 90;
            red += c.red() > 180 && c.blue() < 90 && c.green() < 90;
        }
    }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(red, 0);

    // The chart lies inside the page frame: the frame's bottom line, 7.7 inches below its top
    // line, is drawn whole. The top line is the first row dark over most of the page's width.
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
    // At 40 dpi, 7.7 inches comes to 308 pixels below the top line. One row either side is also
    // checked, and the best of the three must be dark across more than 98% of the frame's width.
    const int bottom = top + qRound(7.7 * dpi);
    ASSERT_LT(bottom + 1, page.height());
    double drawn = 0;
    for (int y = bottom - 1; y <= bottom + 1; ++y)
        drawn = std::max(drawn, darkShare(page, y, left, right));
    EXPECT_GT(drawn, 0.98) << "frame " << left << "," << top << " - " << right << "," << bottom;
}

TEST(DataLoggingChartSettingsTest, DatesAreReadInTheOldFormAndWrittenBackIso)
{
    PlantSettings settings;
    CAppSettings& registry = *CModelSettings::Installed();
    const double start = RecordTimeFromDateTime(QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30)));
    const double end = RecordTimeFromDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 5)));
    struct Case {
        const char* name;
        const char* start;
        const char* end;
    };
    // Both the dotted day.month.year form and ISO are read, and either one is saved back in ISO
    // form.
    const Case cases[] = {
        {"as older versions wrote them", "01.03.2026 10:20:30", "02.03.2026 08:00:05"},
        {"ISO", "2026-03-01T10:20:30", "2026-03-02T08:00:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(registry.SetRegDWord(QStringLiteral("DataLoggingXSetting"), 1));
        ASSERT_TRUE(registry.SetRegString(QStringLiteral("DataLoggingXStartDATE"), QString::fromLatin1(c.start)));
        ASSERT_TRUE(registry.SetRegString(QStringLiteral("DataLoggingXEndDATE"), QString::fromLatin1(c.end)));
        DataLoggingChartSettings s;
        s.Load();
        EXPECT_EQ(s.xSetting, 1);
        EXPECT_NEAR(s.xDates.start, start, 1e-9);
        EXPECT_NEAR(s.xDates.end, end, 1e-9);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(registry.GetRegString(QStringLiteral("DataLoggingXStartDATE")), QStringLiteral("2026-03-01T10:20:30"));
        EXPECT_EQ(registry.GetRegString(QStringLiteral("DataLoggingXEndDATE")), QStringLiteral("2026-03-02T08:00:05"));
    }
    // Deletes the three values so that later tests load the defaults again.
    for (const char* name : {"DataLoggingXSetting", "DataLoggingXStartDATE", "DataLoggingXEndDATE"})
        registry.RegistryKey().DeleteValue(QLatin1String(name));
}
