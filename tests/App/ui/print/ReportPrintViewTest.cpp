// The report views: the header where the reports rely on it (recorded in device units at 600
// dots per inch), the print loop's page range and cancel, the printer's orientation after a
// job, and one report printed to PDF and looked at as an image.
#include "print/LandscapeReportPrintView.h"
#include "print/PrintPage.h"
#include "print/RecordingPaintDevice.h"
#include "print/ReportPrintView.h"

#include "AppSettings.h"
#include "UiTestSupport.h"
#include "tree/ModelSettings.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

using namespace nb;
using namespace nb::test;

namespace {

// A report of numbered rows, as the service reports print them.
template <typename Base>
class RowReport : public Base {
public:
    explicit RowReport(int rows) : Base(2009), m_rows(rows) {}

    // The base header setup runs first. Then the last page is set from the row count: 40 rows at
    // 33 rows per portrait page gives 2 pages.
    void PrepareHeader(CPrintInfo* info) override
    {
        Base::PrepareHeader(info);
        info->SetMaxPage(this->PageCountFor(m_rows));
    }
    // Each page gets the base content, then its number is recorded, then the sub-header and its
    // rule are drawn, then up to GetRowsPerPage rows. The row index is (page - 1) * perPage + j,
    // so portrait page 2 starts at row 33, labelled Zeile 34, which the header test looks for.
    void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page) override
    {
        Base::PrintPageContent(dc, info, page);
        printed.push_back(info->currentPage);
        this->DrawSubHeader(page, 0, QStringLiteral("Alle Meldungen"));
        this->DrawSubHeaderRule(page);
        const int perPage = this->GetRowsPerPage();
        for (int j = 0; j < perPage; ++j) {
            const int row = (info->currentPage - 1) * perPage + j;
            // The last page stops early once the rows run out.
            if (row >= m_rows)
                break;
            const double top = this->GetRowTop(j);
            CReportPrintView::DrawTextBox(page, top, this->GetPageLeft(), top + CReportPrintView::kRowHeight,
                                          this->GetPageRight(), QStringLiteral("Zeile %1").arg(row + 1));
        }
    }

    // This holds the page numbers in the order PrintPageContent was called. The print loop tests
    // compare it with the expected range.
    std::vector<int> printed;

private:
    int m_rows;
};

using PortraitReport = RowReport<CReportPrintView>;
using LandscapeReport = RowReport<CLandscapeReportPrintView>;

// Converts inches to the recording device's 600-dpi units, truncated. For example, U(2.183) =
// int(1309.8) = 1309.
int U(double inches)
{
    return int(inches * 600);
}

// Matches on a prefix, so a label followed by a changing value still matches. Returns the first
// match, or nullptr when there is none.
const RecordedText* findText(const std::vector<RecordedText>& texts, const QString& start)
{
    for (const auto& t : texts)
        if (t.text.startsWith(start))
            return &t;
    return nullptr;
}

// A line is an open two-point shape with a solid pen of width 1. Direction matters, because the
// polygon is compared point by point.
bool hasLine(const std::vector<RecordedShape>& shapes, QPoint from, QPoint to)
{
    return std::any_of(shapes.begin(), shapes.end(), [&](const RecordedShape& s) {
        return !s.closed && s.points == QPolygon({from, to}) && s.pen.width() == 1 && s.pen.style() == Qt::SolidLine;
    });
}

class ReportHeaderTest : public ::testing::Test {
protected:
    // Renders page `page` of the report on a recording page of the given size.
    template <typename Report>
    RecordingPaintEngine& render(Report& report, double widthInches, double heightInches, int pageNumber = 1)
    {
        // Each call creates a new device, so the recordings of an earlier render are dropped. The
        // returned engine reference stays valid until the next render or the end of the test.
        m_device = std::make_unique<RecordingPaintDevice>(widthInches, heightInches);
        CPrintInfo info;
        report.Prepare(info);
        // The fixed print time makes the date and time texts predictable.
        report.SetPrintTime(kTime);
        QPainter painter(m_device.get());
        report.RenderPage(painter, info, QRect(0, 0, m_device->width(), m_device->height()), pageNumber);
        return m_device->engine();
    }

    // The checks convert this value with QDateTime's local time, so the expected date and time
    // follow the machine's time zone.
    static constexpr std::time_t kTime = 1797076800; // 12.12.2026, about noon
    std::unique_ptr<RecordingPaintDevice> m_device;
};

TEST_F(ReportHeaderTest, PortraitHeaderStandsWhereTheReportsExpectIt)
{
    PortraitReport report(40);
    // This renders page 2 of 40 rows, so the rows shown start at Zeile 34.
    RecordingPaintEngine& e = render(report, 8.0, 11.0, 2);

    // The frame over the page edges (0.273, 0.43) to (10.3, 7.7).
    ASSERT_FALSE(e.shapes.empty());
    // The frame is the first shape drawn.
    const RecordedShape& frame = e.shapes.front();
    EXPECT_TRUE(frame.closed);
    // Each coordinate is inches times 600: 0.43 gives 258, 7.7 gives 4620, 0.273 gives int(163.8)
    // = 163, and 10.3 gives 6180.
    EXPECT_EQ(frame.points, QPolygon({QPoint(258, 163), QPoint(4620, 163), QPoint(4620, 6180), QPoint(258, 6180)}));
    // The cell row between top + 1.29 and top + 1.6, its borders at 1.64, 3.125 and 6.29.
    EXPECT_TRUE(hasLine(e.shapes, QPoint(258, 937), QPoint(4620, 937)));
    EXPECT_TRUE(hasLine(e.shapes, QPoint(258, 1123), QPoint(4620, 1123)));
    // The borders lie at left edge plus offset, e.g. (0.43 + 1.64) * 600 = 1242, (0.43 + 3.125) *
    // 600 = 2133 and (0.43 + 6.29) * 600 = 4032. They run from (0.273 + 1.29) * 600 = 937 to 1123.
    for (int x : {1242, 2133, 4032})
        EXPECT_TRUE(hasLine(e.shapes, QPoint(x, 937), QPoint(x, 1123))) << x;
    // The sub-header rule at top + 1.91.
    EXPECT_TRUE(hasLine(e.shapes, QPoint(258, U(2.183)), QPoint(4620, U(2.183))));

    const QDateTime when = QDateTime::fromSecsSinceEpoch(kTime);
    // x is the expected start of the baseline: cell border + 1 + 60, where 60 units is a 0.1-inch
    // indent. A pixel size of 75 at 600 dpi is 9 points, and 125 is 15 points.
    struct Case {
        QString text;
        int x;
        int pixelSize;
        bool inCells;
    } cases[] = {
        {QStringLiteral("Fehlermeldungen"), 421, 125, false},
        {QStringLiteral("Datum: ") + when.toString(QStringLiteral("dd.MM.yyyy")), 258 + 1 + 60, 75, true},
        {QStringLiteral("Zeit: ") + when.toString(QStringLiteral("HH:mm:ss")), 1242 + 1 + 60, 75, true},
        {QStringLiteral("Benutzer:"), 2133 + 1 + 60, 75, true},
        {QStringLiteral("Seite: 2"), 4032 + 1 + 60, 75, true},
        {QStringLiteral("Alle Meldungen"), 258 + 1 + 60, 75, false},
        {QStringLiteral("Zeile 34"), 258 + 1 + 60, 75, false},
    };
    for (const auto& c : cases) {
        const RecordedText* t = findText(e.texts, c.text);
        ASSERT_NE(t, nullptr) << c.text.toStdString();
        // The tolerance of one unit absorbs rounding of the baseline.
        EXPECT_NEAR(t->baseline.x(), c.x, 1) << c.text.toStdString();
        EXPECT_EQ(t->font.pixelSize(), c.pixelSize) << c.text.toStdString();
        EXPECT_EQ(t->font.family(), QStringLiteral("Arial"));
        if (c.inCells) {
            // Vertically centred between the cell row's lines.
            const QFontMetricsF metrics(t->font, m_device.get());
            // The baseline minus the ascent gives the top of the text box, and adding half the
            // height gives its middle. That middle is compared with the midpoint between the space
            // below the upper rule (937 + 1) and the lower rule at 1123.
            const double middle = t->baseline.y() - metrics.ascent() + metrics.height() / 2;
            EXPECT_NEAR(middle, (938 + 1123) / 2.0, 3) << c.text.toStdString();
        }
    }
    // Nobody logged in: the user cell holds the label and nothing after it.
    EXPECT_EQ(findText(e.texts, QStringLiteral("Benutzer:"))->text.trimmed(), QStringLiteral("Benutzer:"));
    // The title's row.
    const RecordedText* title = findText(e.texts, QStringLiteral("Fehlermeldungen"));
    const QFontMetricsF titleMetrics(title->font, m_device.get());
    // The top of the title's text box lies at about 257 units, roughly 0.43 inch.
    EXPECT_NEAR(title->baseline.y() - titleMetrics.ascent(), 257, 1.5);
}

TEST_F(ReportHeaderTest, ThePrintedUserNameIsTheLoggedInUser)
{
    // The user name source is static and shared by every view, so it is cleared again right after
    // rendering.
    CReportPrintView::SetUserNameSource([] { return QStringLiteral("Service"); });
    PortraitReport report(1);
    RecordingPaintEngine& e = render(report, 8.0, 11.0);
    CReportPrintView::SetUserNameSource({});
    EXPECT_NE(findText(e.texts, QStringLiteral("Benutzer: Service")), nullptr);
}

TEST_F(ReportHeaderTest, LanguageTextsAreNeverFormats)
{
    LanguageTexts texts;
    // The installed texts contain printf-like markers. The checks below show which markers get a
    // value and which are printed literally.
    texts.string(CReportPrintView::IDS_HEADER_USER, QStringLiteral("User: %s (%d) %n %s"))
        .string(CReportPrintView::IDS_HEADER_PAGE, QStringLiteral("Page %u of %s"))
        .string(CReportPrintView::IDS_HEADER_DATE, QStringLiteral("Date %Y-%m-%d %n%%"))
        .install();
    CReportPrintView::SetUserNameSource([] { return QStringLiteral("%s%n"); });
    PortraitReport report(1);
    RecordingPaintEngine& e = render(report, 8.0, 11.0, 3);
    CReportPrintView::SetUserNameSource({});
    // Only the first %s takes the user name, and the name's own % signs stay literal. The later
    // markers are left unchanged.
    EXPECT_NE(findText(e.texts, QStringLiteral("User: %s%n (%d) %n %s")), nullptr);
    // %u takes page 3, and %s is printed as it stands.
    EXPECT_NE(findText(e.texts, QStringLiteral("Page 3 of %s")), nullptr);
    // %Y, %m and %d take the print date, and %% becomes a single %, while %n stays as it is.
    EXPECT_NE(findText(e.texts, QStringLiteral("Date 2026-12-12 %n%")), nullptr);
}

TEST_F(ReportHeaderTest, TheLogoFillsItsBoxFromTheTopRightCorner)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("prnLOGO.BMP"));
    QImage image(32, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(logo, "BMP"));

    PortraitReport report(1);
    m_device = std::make_unique<RecordingPaintDevice>(8.0, 11.0);
    CPrintInfo info;
    report.Prepare(info);
    // The arguments are offsets and size in inches: 0.1 down from the top, 0.2 in from the right,
    // 3.21 wide and 0.9 high.
    report.SetLogo(logo, 0.1, 0.2, 3.21, 0.9);
    QPainter painter(m_device.get());
    report.RenderPage(painter, info, QRect(0, 0, m_device->width(), m_device->height()), 1);
    painter.end();
    ASSERT_EQ(m_device->engine().images.size(), 1u);
    // From (top + 0.1, right - 0.2 - 3.21) to (top + 1.0, right - 0.2).
    EXPECT_EQ(m_device->engine().images[0].target, QRect(QPoint(U(4.29), U(0.373)), QPoint(4500 - 1, U(1.273) - 1)));
}

TEST_F(ReportHeaderTest, CaptionAndLogoComeFromThePlantSettings)
{
    QTemporaryDir dir;
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("logo.bmp")), "BMP"));
    QFile plant(dir.filePath(QStringLiteral("Anlage.cfg")));
    ASSERT_TRUE(plant.open(QIODevice::WriteOnly));
    // The INI text has CRLF line ends and an empty section name. It names the logo relative to the
    // file, the caption, and the logo box in inches.
    plant.write("[]\r\nlogo=logo.bmp\r\nprncap=Anlage Nord\r\nLogoX=0.5\r\nLogoY=0.2\r\nLogoCX=1.0\r\nLogoCY=0.5\r\n");
    plant.close();
    CAppSettings settings(QStringLiteral("Software\\NorviTest\\Print"));
    settings.SetIniFile(plant.fileName());
    // The scoped settings are in force only while rendering and are released before the checks.
    auto inForce = std::make_unique<ScopedModelSettings>(&settings);
    PortraitReport report(1);
    RecordingPaintEngine& e = render(report, 8.0, 11.0);
    inForce.reset();

    const RecordedText* caption = findText(e.texts, QStringLiteral("Anlage Nord"));
    ASSERT_NE(caption, nullptr);
    // At 600 dpi, 20 points is 20 * 600 / 72 = 166.7, which rounds to 167.
    EXPECT_EQ(caption->font.pixelSize(), 167); // 20 points
    EXPECT_NEAR(caption->baseline.x(), 421, 1);
    const QFontMetricsF metrics(caption->font, m_device.get());
    // The caption's text box starts at about 492 units, 0.82 inch.
    EXPECT_NEAR(caption->baseline.y() - metrics.ascent(), 492, 1.5);
    ASSERT_EQ(e.images.size(), 1u);
    // From the right edge at 7.7: 7.7 - 0.5 = 7.2 gives 4320, and minus the width 1.0 gives 6.2,
    // which is 3720. The top is 0.273 + 0.2 = 0.473, giving 283, and the bottom is 0.473 + 0.5,
    // giving 583.
    EXPECT_EQ(e.images[0].target, QRect(QPoint(3720, 283), QPoint(4320 - 1, 583 - 1)));
}

TEST_F(ReportHeaderTest, LandscapeHeaderUsesItsOwnEdgesAndCells)
{
    LandscapeReport report(1);
    EXPECT_EQ(report.GetOrientation(), CPrintViewBase::ORIENT_LANDSCAPE);
    RecordingPaintEngine& e = render(report, 11.0, 8.0);
    ASSERT_FALSE(e.shapes.empty());
    // The landscape frame has its top at 0 and its right edge at 10.74 inch = 6444, and its bottom
    // is at 7.7 = 4620.
    EXPECT_EQ(e.shapes.front().points,
              QPolygon({QPoint(258, 0), QPoint(6444, 0), QPoint(6444, 4620), QPoint(258, 4620)}));
    // With the top at 0, the cell row lies at 1.29 to 1.6 inch without an offset. 8.23 is the left
    // edge 0.43 plus 7.8.
    for (int x : {U(1.99), U(3.24), U(8.23)})
        EXPECT_TRUE(hasLine(e.shapes, QPoint(x, U(1.29)), QPoint(x, U(1.6)))) << x;
    // The page cell lies between left + 7.8 and the right edge 10.74.
    const RecordedText* pageCell = findText(e.texts, QStringLiteral("Seite: 1"));
    ASSERT_NE(pageCell, nullptr);
    EXPECT_NEAR(pageCell->baseline.x(), U(8.23) + 1 + 60, 1);
}

TEST(ReportRowsTest, RowsPerPageAndPageCounts)
{
    CReportPrintView portrait;
    CLandscapeReportPrintView landscape;
    // A portrait page holds 33 rows and a landscape page 23. The table shows that PageCountFor
    // returns 1 for 0 rows and otherwise rounds up: 34 rows make 2 portrait pages and 67 make 3.
    EXPECT_EQ(portrait.GetRowsPerPage(), 33);
    EXPECT_EQ(landscape.GetRowsPerPage(), 23);
    struct Case {
        int rows, portraitPages, landscapePages;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {23, 1, 1}, {24, 1, 2}, {33, 1, 2}, {34, 2, 2}, {67, 3, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(portrait.PageCountFor(c.rows), c.portraitPages) << c.rows;
        EXPECT_EQ(landscape.PageCountFor(c.rows), c.landscapePages) << c.rows;
    }
    // The first row starts 2.144 inch below the top edge at 0.273.
    EXPECT_DOUBLE_EQ(portrait.GetRowTop(0), 0.273 + 2.144);
    // The last row of a portrait page ends above the bottom edge.
    EXPECT_LE(portrait.GetRowTop(32) + CReportPrintView::kRowHeight, portrait.GetPageBottom());
}

// The print loop against a PDF printer; the dialog hook stands in for the user.
class PrintLoopTest : public ::testing::Test {
protected:
    PrintLoopTest()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
        // With 4 mm margins, the printable area is offset by a known amount, which the PDF image
        // test relies on.
        printer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
    }
    // The dialog hook is static, so it is cleared after each test.
    ~PrintLoopTest() override { CPrintViewBase::SetPrintDialogHook({}); }

    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
};

TEST_F(PrintLoopTest, CancellingThePrinterDialogPrintsNothing)
{
    // Returning false stands for the user cancelling the dialog.
    CPrintViewBase::SetPrintDialogHook([](QPrinter&, CPrintInfo&) { return false; });
    PortraitReport report(100);
    report.SetPrinter(&printer);
    EXPECT_FALSE(report.PrintDirect());
    EXPECT_TRUE(report.printed.empty());
    EXPECT_FALSE(QFile::exists(printer.outputFileName()));
}

TEST_F(PrintLoopTest, PageRangeFollowsTheDialogWithinTheReportsPages)
{
    struct Case {
        int from, to;
        std::vector<int> pages;
    } cases[] = {
        {1, 0xFFFF, {1, 2, 3, 4}}, // all pages
        {0, 2, {1, 2}},            // below the minimum: from the minimum
        {2, 3, {2, 3}},
        {3, 2, {}},                // last before first: no page
        {4, 9, {4}},               // limited to the report's last page
        {7, 9, {4}},
    };
    // From values below 1 are raised to 1, and to values above 4 are cut to the report's last
    // page. From greater than to prints nothing, and then PrintDirect returns false and writes no
    // file.
    for (const auto& c : cases) {
        // The file is removed for each case, so its existence shows only this case's job.
        QFile::remove(printer.outputFileName());
        // The hook captures c by reference and is replaced before the next case runs.
        CPrintViewBase::SetPrintDialogHook([&](QPrinter&, CPrintInfo& info) {
            info.fromPage = c.from;
            info.toPage = c.to;
            return true;
        });
        // 4 * 33 rows fill exactly 4 portrait pages.
        PortraitReport report(4 * 33);
        report.SetPrinter(&printer);
        EXPECT_EQ(report.PrintDirect(), !c.pages.empty()) << c.from << "-" << c.to;
        EXPECT_EQ(report.printed, c.pages) << c.from << "-" << c.to;
        EXPECT_EQ(QFile::exists(printer.outputFileName()), !c.pages.empty()) << c.from << "-" << c.to;
    }
    // The job carries the application's title.
    EXPECT_EQ(printer.docName(), QStringLiteral("Norvi"));
}

TEST_F(PrintLoopTest, TheJobUsesTheViewsOrientationAndLeavesThePrintersAsItWas)
{
    // The test runs from both starting orientations. The landscape view must print in landscape
    // and leave the printer's own orientation as it found it.
    for (auto before : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        printer.setPageOrientation(before);
        QPageLayout::Orientation during = before;
        CPrintViewBase::SetPrintDialogHook([](QPrinter&, CPrintInfo&) { return true; });
        // Probe replaces OnBeginPrinting to record the orientation in force when printing begins.
        // seen must be set before PrintDirect.
        struct Probe : LandscapeReport {
            using LandscapeReport::LandscapeReport;
            QPageLayout::Orientation* seen = nullptr;
            void OnBeginPrinting(QPainter*, CPrintInfo* info) override { *seen = info->printer->pageLayout().orientation(); }
        } report(1);
        report.seen = &during;
        report.SetPrinter(&printer);
        ASSERT_TRUE(report.PrintDirect());
        EXPECT_EQ(during, QPageLayout::Landscape);
        EXPECT_EQ(printer.pageLayout().orientation(), before);
    }
}

// Runs an external tool with a two-minute limit. A timeout, a failure to finish or a nonzero exit
// code gives an empty string, so the later checks fail instead of reading output.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ReportPdfTest, AReportPrintsToPdfWithItsFrameOnTheReportEdges)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("alarms.pdf"));
    PortraitReport report(40);
    // PrintToPdf does not use the dialog hook, and 40 rows give 2 pages.
    ASSERT_TRUE(report.PrintToPdf(pdf));
    EXPECT_EQ(report.printed, (std::vector<int>{1, 2}));

    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();

    const int dpi = 300;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // Renders page 1 at 300 dpi with antialiasing off and thin lines drawn solid, so the one-unit
    // frame lines come out as dark pixels. The result is not checked here, but the PNG count below
    // catches a failed run.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"),
                                         QStringLiteral("no"), QStringLiteral("-thinlinemode"), QStringLiteral("solid"),
                                         QStringLiteral("-png"), pdf, prefix});
    // pdftoppm adds a page number to the prefix, so the file is found by pattern.
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pngs.size(), 1);
    const QImage image(dir.filePath(pngs.first()));
    ASSERT_FALSE(image.isNull());
    if (const char* out = std::getenv("NB_SHOT_DIR"))
        image.save(QString::fromLocal8Bit(out) + QStringLiteral("/report-page1.png"));

    // The printable area starts 4 mm in; the frame's edges lie at 0.43 and 7.7 inches from
    // its left and at 0.273 from its top.
    const double margin = 4 / 25.4;
    // Looks for a pixel with gray below 100 within 2 pixels of the point, across the line: x
    // varies for vertical lines and y for horizontal ones. For example, the left edge lies at
    // round((0.157 + 0.43) * 300) = 176.
    auto darkNear = [&](double xInches, double yInches, bool vertical) {
        const int x = int(std::lround((margin + xInches) * dpi));
        const int y = int(std::lround((margin + yInches) * dpi));
        for (int d = -2; d <= 2; ++d) {
            const QPoint p = vertical ? QPoint(x + d, y) : QPoint(x, y + d);
            if (image.valid(p) && qGray(image.pixel(p)) < 100)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(darkNear(0.43, 5.0, true));
    EXPECT_TRUE(darkNear(7.7, 5.0, true));
    EXPECT_TRUE(darkNear(4.0, 0.273, false));
    EXPECT_TRUE(darkNear(4.0, 10.3, false));
    // This is the cell row's top rule, 1.29 inch below the frame's top.
    EXPECT_TRUE(darkNear(4.0, 0.273 + 1.29, false));
    // Outside the frame and in an empty band the page is white.
    const auto white = [&](double xInches, double yInches) {
        const QPoint p(int((margin + xInches) * dpi), int((margin + yInches) * dpi));
        return qGray(image.pixel(p)) > 240;
    };
    EXPECT_TRUE(white(0.2, 5.0));
    EXPECT_TRUE(white(7.9, 5.0));
    // This point lies inside the frame, above the cell row.
    EXPECT_TRUE(white(6.0, 1.0));
}

TEST(ReportPdfTest, ALandscapeReportPrintsOnLandscapePages)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    LandscapeReport report(30);
    // 30 rows at 23 rows per landscape page make 2 pages.
    ASSERT_TRUE(report.PrintToPdf(pdf));
    EXPECT_EQ(report.printed, (std::vector<int>{1, 2}));
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // In pdfinfo's page size, the width must exceed the height.
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
    // When NB_SHOT_DIR is set, a low-resolution preview of page 1 is saved there.
    if (const char* out = std::getenv("NB_SHOT_DIR"))
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                             QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                             QStringLiteral("-png"), pdf,
                                             QString::fromLocal8Bit(out) + QStringLiteral("/landscape")});
}

} // namespace
