/*
 * The chart view of the data-logging dialog: a Qt chart with a date-time x axis, a value y axis
 * and a fixed set of line series, one per curve. FillCurve reads a value's recorded channel from
 * its owning tool, reusing records already converted when the same buffer is refreshed, and hands
 * the stamps and values to SetCurveData, which stores them and redraws through RefreshCurve.
 * RefreshCurve thins each curve to the current x range and plot width and turns record stamps into
 * axis milliseconds; SetXRange and any change of plot width refresh every curve. Each curve keeps
 * a screen pen and a printer pen, swapped by SetPrinting, and a context menu saves a grab of the
 * view as BMP or JPEG.
 */
#include "datalogging/DataLoggingGraphView.h"

#include "Dib.h"
#include "FileWriter.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SystemErrorText.h"
#include "datalogging/CurveReduction.h"
#include "datalogging/DescriptorDevice.h"
#include "recording/CyclicBuffer.h"
#include "recording/LineAttributes.h"
#include "recording/RecordingBufferInfo.h"
#include "recording/RecordTime.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"

#include <QFile>
#include <QChart>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMenu>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace nb {

namespace {

// Records pointed at the value per hold of the device's lock, so the poller is not held up for
// the whole of a long recording.
constexpr size_t recordsPerLock = 4096;

// Resource string ids for the menu item, the two file filters and the failure message.
constexpr unsigned saveImageText = 30100;
constexpr unsigned bitmapFilterText = 30101;
constexpr unsigned jpegFilterText = 30102;
constexpr unsigned saveImageFailedText = 30103;

// The writer's format for a picture file name; empty for a name we do not write.
QByteArray imageFormatOf(const QString& path)
{
    // Example: "Plot.JPEG" gives suffix "jpeg" and format "jpg"; "plot.png" gives an empty format,
    // so SaveImage writes nothing and reports failure.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return QByteArrayLiteral("bmp");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QByteArrayLiteral("jpg");
    return {};
}

// An invalid date becomes 0 ms rather than an invalid QDateTime, so the axis and the points always
// get a number.
qint64 msecsOf(double stamp)
{
    const QDateTime time = DateTimeFromRecordTime(stamp);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// Reads the value's records from position on to the newest, appending their stamps and display
// values; position becomes the slot after the newest. False when the device has no recording of
// the value.
bool appendChannel(CBaseTool* tool, CBaseValue* value, int& position, std::vector<double>& times,
                   std::vector<double>& values)
{
    // The sizing call, with null buffers, works on a copy of position so that position is left for
    // the real read; words receives the 16-bit words available and width the words per record.
    int counted = position;
    int words = 0;
    int width = 0;
    if (!tool->ReadRecordedChannel(value->GetId(), counted, nullptr, nullptr, &words, &width) || width <= 0)
        return false;
    if (words <= 0)
        return true;
    std::vector<uint16_t> data(static_cast<size_t>(words));
    // One stamp per whole record: 12 words of width 3 give 4 stamps and room for 12 words; a
    // partial record is dropped by the division.
    std::vector<double> stamps(data.size() / size_t(width));
    int room = int(stamps.size()) * width;
    if (!tool->ReadRecordedChannel(value->GetId(), position, data.data(), stamps.data(), &room, &width) || width <= 0)
        return false;
    // Room is taken as the words delivered and clamped to the stamps allocated: room 9 with width
    // 3 gives 3 records, and only those 3 stamps are appended below, so times and values stay the
    // same length.
    const size_t records = room > 0 ? std::min(stamps.size(), size_t(room / width)) : 0;
    const size_t base = values.size();
    values.resize(base + records);
    // The value's alternative source is pointed at each raw record so GetDouble applies its own
    // conversion; it is reset before each lock release. Example: 10000 records take three holds of
    // the lock, for 4096, 4096 and 1808 records.
    for (size_t begin = 0; begin < records; begin += recordsPerLock) {
        const size_t end = std::min(records, begin + recordsPerLock);
        std::lock_guard<CriticalSection> guard(tool->GetLock());
        for (size_t i = begin; i < end; ++i) {
            value->SetAlternativeSource(data.data() + i * size_t(width));
            values[base + i] = value->GetDouble();
        }
        value->SetAlternativeSource(nullptr);
    }
    times.insert(times.end(), stamps.begin(), stamps.begin() + std::ptrdiff_t(records));
    return true;
}

} // namespace

CDataLoggingGraphView::CDataLoggingGraphView(QWidget* parent)
    : QChartView(new QChart(), parent) // a chart given here is owned; one replaced later would not be
{
    // All series are attached to both axes and get default line attributes; oldest and newest
    // start at now so the first x range has a place before any data.
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    m_xAxis = new QDateTimeAxis(chart);
    m_xAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_yAxis = new QValueAxis(chart);
    chart->addAxis(m_xAxis, Qt::AlignBottom);
    chart->addAxis(m_yAxis, Qt::AlignLeft);
    for (int i = 0; i < curveCount; ++i) {
        auto* series = new QLineSeries(chart);
        chart->addSeries(series);
        series->attachAxis(m_xAxis);
        series->attachAxis(m_yAxis);
        m_curves[i].series = series;
        CLineAttributes defaults;
        SetCurveAttributes(i, defaults);
    }
    // The thinning depends on the plot's width, known only once the chart is laid out.
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        // Only a change of plot width in columns matters, since thinning depends on it; height
        // changes redraw nothing.
        if (PlotColumns() != m_columns)
            RefreshCurves();
    });
    setRenderHint(QPainter::Antialiasing, false);
    const double now = CurrentRecordTime();
    m_oldest = now;
    m_newest = now;
    SetXRange(ComputeXRange(DataLoggingChartSettings::X_LAST_SECONDS, now, now, 300, 300, {}));
    SetYRange(m_yRange);
}

CDataLoggingGraphView::~CDataLoggingGraphView() = default;

bool CDataLoggingGraphView::FillCurve(int curve, CBaseValue* value, bool title)
{
    // Out of range or a failed read gives false; a null value clears the curve and gives true, a
    // value without owner clears it and gives false.
    if (curve < 0 || curve >= curveCount)
        return false;
    if (!value || !value->GetOwner()) {
        ClearCurve(curve);
        return value == nullptr;
    }
    CBaseTool* tool = value->GetOwner();
    const CCyclicBuffer* buffer = tool->GetRecordingBuffer(RECORDING_DATALOG);
    Curve& c = m_curves[curve];
    std::vector<double> times;
    std::vector<double> values;
    int position = -1;
    bool filled = false;
    // A refresh of the same recording converts only the records added since the last one; the
    // ring drops as many from the front. Anything that does not add up reads the whole channel.
    if (c.source == value && c.buffer == buffer && buffer && !c.times.empty()) {
        // The cached vectors are moved out; if the incremental check fails they are cleared and
        // the whole channel is read again.
        times = std::move(c.times);
        values = std::move(c.values);
        position = c.position;
        if (appendChannel(tool, value, position, times, values)) {
            // Example: a ring of 1000 records, 1000 cached plus 5 new gives 1005, and the 5 oldest
            // are dropped. The result is kept only if its front and back equal the stamps the tool
            // reports for the first record and for the buffer's last slot.
            const size_t count = size_t(std::max(buffer->GetCount(), 0));
            if (times.size() > count) {
                const auto drop = std::ptrdiff_t(times.size() - count);
                times.erase(times.begin(), times.begin() + drop);
                values.erase(values.begin(), values.begin() + drop);
            }
            int first = -1;
            int last = buffer->GetLast();
            filled = times.size() == count && !times.empty()
                     && times.front() == tool->ReadNextRecord(RECORDING_DATALOG, first)
                     && times.back() == tool->ReadNextRecord(RECORDING_DATALOG, last);
        }
    }
    if (!filled) {
        times.clear();
        values.clear();
        position = -1;
        if (!appendChannel(tool, value, position, times, values)) {
            ClearCurve(curve);
            return false;
        }
    }
    // Newest is the largest stamp, oldest the first; with no data, or no stamp above 0, both
    // become the current time.
    double oldest = CurrentRecordTime();
    double newest = 0;
    for (const double time : times)
        newest = std::max(newest, time);
    if (!times.empty())
        oldest = times.front();
    if (newest == 0)
        newest = oldest = CurrentRecordTime();
    m_oldest = oldest;
    m_newest = newest;
    if (title)
        SetYTitle(value->GetUnitText());
    // SetCurveData clears source and buffer, so they are set after it; that order is what lets the
    // next FillCurve take the incremental path.
    SetCurveData(curve, std::move(times), std::move(values));
    c.source = value;
    c.buffer = buffer;
    c.position = position;
    return true;
}

void CDataLoggingGraphView::SetCurveData(int curve, std::vector<double> times, std::vector<double> values)
{
    if (curve < 0 || curve >= curveCount)
        return;
    // Both vectors are cut to the shorter length, so every point has a stamp and a value.
    const size_t n = std::min(times.size(), values.size());
    times.resize(n);
    values.resize(n);
    m_curves[curve].times = std::move(times);
    m_curves[curve].values = std::move(values);
    m_curves[curve].source = nullptr;
    m_curves[curve].buffer = nullptr;
    RefreshCurve(curve);
}

void CDataLoggingGraphView::ClearCurve(int curve)
{
    SetCurveData(curve, {}, {});
}

int CDataLoggingGraphView::CurvePointCount(int curve) const
{
    return curve >= 0 && curve < curveCount ? int(m_curves[curve].times.size()) : 0;
}

QColor CDataLoggingGraphView::ColourFromRef(uint32_t colour)
{
    // Low byte is red, then green, then blue; the top byte is ignored. Example: 0x0000FF is pure
    // red.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

Qt::PenStyle CDataLoggingGraphView::PenStyleFromWindows(int style)
{
    // Styles 1 to 5 map to dashed, dotted, dash-dot, dash-dot-dot and no pen; any other number, 0
    // included, draws solid.
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

QPen CDataLoggingGraphView::CurvePen(const CLineAttributes& line, bool printing)
{
    // Printer settings apply only when printing and enabled. Thickness is at least 1 and tripled
    // for printing: 2 becomes 6, 0 becomes 3.
    const bool own = printing && line.GetEnablePrinterSettings() != 0;
    const uint32_t colour = own ? line.GetPrinterColour() : line.GetColour();
    const int style = own ? line.GetPrinterStyle() : line.GetStyle();
    int thickness = std::max(1, own ? line.GetPrinterThickness() : line.GetThickness());
    if (printing)
        thickness *= 3;
    QPen pen(ColourFromRef(colour));
    pen.setWidth(thickness);
    pen.setStyle(PenStyleFromWindows(style));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void CDataLoggingGraphView::SetCurveAttributes(int curve, const CLineAttributes& line)
{
    if (curve < 0 || curve >= curveCount)
        return;
    m_curves[curve].screenPen = CurvePen(line, false);
    m_curves[curve].printerPen = CurvePen(line, true);
    ApplyPen(curve);
}

void CDataLoggingGraphView::ApplyPen(int curve)
{
    Curve& c = m_curves[curve];
    const QPen& pen = m_printing ? c.printerPen : c.screenPen;
    // The pen is set only when it differs, so SetPrinting with an unchanged mode leaves the series
    // untouched.
    if (c.series->pen() != pen)
        c.series->setPen(pen);
}

void CDataLoggingGraphView::SetPrinting(bool printing)
{
    m_printing = printing;
    for (int i = 0; i < curveCount; ++i)
        ApplyPen(i);
}

void CDataLoggingGraphView::SetXRange(const ChartRange& range)
{
    m_xRange = range;
    // An empty or inverted range gets end = start + 1/86400 so the axis never has zero width; the
    // curves are refreshed because thinning works against this range.
    if (!(m_xRange.end > m_xRange.start))
        m_xRange.end = m_xRange.start + 1.0 / 86400.0;
    m_xAxis->setRange(QDateTime::fromMSecsSinceEpoch(msecsOf(m_xRange.start)),
                      QDateTime::fromMSecsSinceEpoch(msecsOf(m_xRange.end)));
    RefreshCurves();
}

void CDataLoggingGraphView::SetYRange(const ChartRange& range)
{
    m_yRange = range;
    // As for x, an empty y range is widened by 1; no refresh is needed since thinning ignores y.
    if (!(m_yRange.end > m_yRange.start))
        m_yRange.end = m_yRange.start + 1;
    m_yAxis->setRange(m_yRange.start, m_yRange.end);
}

void CDataLoggingGraphView::SetYTitle(const QString& title)
{
    m_yAxis->setTitleText(title);
}

QString CDataLoggingGraphView::GetYTitle() const
{
    return m_yAxis->titleText();
}

QLineSeries* CDataLoggingGraphView::Series(int curve) const
{
    return curve >= 0 && curve < curveCount ? m_curves[curve].series : nullptr;
}

int CDataLoggingGraphView::PlotColumns() const
{
    // Before layout the plot width is 0, so the widget width stands in; the result is at least 1.
    const int plot = int(chart()->plotArea().width());
    return std::max(1, plot > 0 ? plot : width());
}

void CDataLoggingGraphView::RefreshCurve(int curve)
{
    Curve& c = m_curves[curve];
    // ReduceCurve keeps only the points needed for the range and column count; their x is still
    // record time here.
    QList<QPointF> points = ReduceCurve(c.times.data(), c.values.data(), c.times.size(), m_xRange.start,
                                        m_xRange.end, PlotColumns());
    // The date axis counts milliseconds; the stamps of the few points left are turned one by one
    // so a change of daylight saving time inside the range is right.
    for (QPointF& point : points)
        point.setX(double(msecsOf(point.x())));
    c.series->replace(points);
}

void CDataLoggingGraphView::RefreshCurves()
{
    // Stored so the plotAreaChanged handler can tell a width change from any other.
    m_columns = PlotColumns();
    for (int i = 0; i < curveCount; ++i)
        RefreshCurve(i);
}

} // namespace nb

namespace nb {

bool CDataLoggingGraphView::SaveImage(const QString& path)
{
    const QByteArray format = imageFormatOf(path);
    // An unknown suffix leaves this failure with error 0, so the message below carries no reason
    // text.
    FileWriteResult result = FileWriteResult::Failed(0);
    if (!format.isEmpty()) {
        const QImage image = grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Encoded into the writer's new file, so a failed save leaves an older picture as it
        // was; a picture the program's own reader would refuse is not written.
        FileWriter::Options options;
        options.readerLimit = CDib::kMaxFileSize;
        // The fill returns 0 on success, otherwise the device's system error or EIO when it gave
        // none.
        const FileWriter::Fill fill = [&](int fd) {
            DescriptorDevice file(fd);
            QImageWriter writer(&file, format);
            // JPEG is written at quality 90; BMP takes no quality.
            if (format == "jpg")
                writer.setQuality(90);
            if (writer.write(image))
                return 0;
            return file.SystemError() != 0 ? file.SystemError() : EIO;
        };
        result = FileWriter::replaceWith(path, fill, options);
    }
    const bool written = result.Written();
    if (!written) {
        QString text = FormatResString(saveImageFailedText, {path});
        // Why, where the system said it (another user's link on the way is named).
        if (result.Error() != 0 || !result.Link().isEmpty())
            text += QStringLiteral("\n\n") + FileErrorText(path, result.Error(), result.Link());
        MessageService::instance().messageBox(
            text,
            QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
    }
    return written;
}

QMenu* CDataLoggingGraphView::CreateContextMenu()
{
    // The menu is parented to the view; the caller sets delete-on-close so it is freed after the
    // popup closes.
    auto* menu = new QMenu(this);
    QAction* save = menu->addAction(ResourceSource::module().string(saveImageText));
    connect(save, &QAction::triggered, this, &CDataLoggingGraphView::OnSaveImage);
    return menu;
}

void CDataLoggingGraphView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup does not block; the menu's action calls OnSaveImage later.
    menu->popup(event->globalPos());
}

void CDataLoggingGraphView::OnSaveImage()
{
    const QString bitmap = ResourceSource::module().string(bitmapFilterText);
    const QString jpeg = ResourceSource::module().string(jpegFilterText);
    // The bitmap filter is preselected, and the file dialog writes the chosen filter back into it.
    QString filter = bitmap;
    QString path = QFileDialog::getSaveFileName(this, QString(), QString(), bitmap + QStringLiteral(";;") + jpeg,
                                                &filter);
    if (path.isEmpty())
        return;
    // A name without a picture suffix takes the one of the chosen type.
    if (imageFormatOf(path).isEmpty())
        path += filter == jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    // Example: "chart" with the JPEG filter becomes "chart.jpg", and "chart.png" becomes
    // "chart.png.bmp". SaveImage shows its own message on failure, so the result is not used here.
    SaveImage(path);
}

} // namespace nb
