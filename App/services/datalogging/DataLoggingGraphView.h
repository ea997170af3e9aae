#pragma once
#include "datalogging/DataLoggingChartSettings.h"

#include <QChartView>
#include <QPen>

#include <array>
#include <vector>

class QDateTimeAxis;
class QMenu;
class QLineSeries;
class QValueAxis;

namespace nb {

class CBaseValue;
class CCyclicBuffer;
class CLineAttributes;

// The data-logging chart: eight curves of recorded values over time on a date axis
// ("HH:mm:ss") and a value axis with the unit as its title.
//
// Each curve keeps all of its recorded points (times as record stamps, display values); what
// reaches the chart is only the part inside the X range, thinned to a few points per pixel
// column of the plot (ReduceCurve), so recordings of millions of points stay fluid. The
// thinning is redone when the range, the data or the plot's size change.
class CDataLoggingGraphView : public QChartView {
    Q_OBJECT
public:
    static constexpr int curveCount = 8;

    explicit CDataLoggingGraphView(QWidget* parent = nullptr);
    ~CDataLoggingGraphView() override;

    // Fills a curve from the value's recording in its device's data-logging buffer (nullptr
    // empties it). Sets the oldest and newest time from the records read (both now when there
    // are none); with title the Y axis takes the value's unit. False when the device has no
    // recording of the value (the curve is then empty and the times are left as they were).
    // Filled again from the same buffer, only the records added since are read and converted.
    bool FillCurve(int curve, CBaseValue* value, bool title);
    // Gives a curve its points directly (times ascending as recorded).
    void SetCurveData(int curve, std::vector<double> times, std::vector<double> values);
    void ClearCurve(int curve);
    int CurvePointCount(int curve) const;

    // The curve's pens (screen and printer) from its line attributes.
    void SetCurveAttributes(int curve, const CLineAttributes& line);
    // The pen a curve is drawn with: on screen its screen pen, when printing the printer pen
    // (the screen pen without own printer settings) three times as thick.
    static QPen CurvePen(const CLineAttributes& line, bool printing);
    // A Windows COLORREF (0x00BBGGRR).
    static QColor ColourFromRef(uint32_t colour);
    static Qt::PenStyle PenStyleFromWindows(int style);

    void SetXRange(const ChartRange& range);
    void SetYRange(const ChartRange& range);
    ChartRange GetXRange() const { return m_xRange; }
    ChartRange GetYRange() const { return m_yRange; }
    void SetYTitle(const QString& title);
    QString GetYTitle() const;

    double GetOldest() const { return m_oldest; }
    double GetNewest() const { return m_newest; }

    // Printer pens while set.
    void SetPrinting(bool printing);
    bool IsPrinting() const { return m_printing; }

    // The series of a curve, as the chart holds it.
    QLineSeries* Series(int curve) const;

    // Rethins every curve for the current range and plot size.
    void RefreshCurves();

    // Saves the chart as it shows as a picture: BMP for ".bmp", JPEG for ".jpg" and ".jpeg"
    // (any other name is refused). False, with the message shown, when it could not be written.
    bool SaveImage(const QString& path);
    // The chart's context menu: saving as a picture. The caller owns it.
    QMenu* CreateContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Curve {
        std::vector<double> times;
        std::vector<double> values;
        QPen screenPen;
        QPen printerPen;
        QLineSeries* series = nullptr;
        // What the points were read from, and the slot after the newest record read.
        const CBaseValue* source = nullptr;
        const CCyclicBuffer* buffer = nullptr;
        int position = -1;
    };
    void RefreshCurve(int curve);
    void OnSaveImage();
    void ApplyPen(int curve);
    int PlotColumns() const;

    std::array<Curve, curveCount> m_curves;
    QDateTimeAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    ChartRange m_xRange;
    ChartRange m_yRange{0, 800};
    double m_oldest = 0;
    double m_newest = 0;
    bool m_printing = false;
    int m_columns = 0;
};

} // namespace nb
