/*
 * Gives tests a paint device whose engine keeps drawn texts, polygons and polylines, and image
 * target rectangles in plain vectors, so tests can check positions in device units instead of
 * pixels. RecordingPaintDevice reports its size and resolution through metric, which QPainter
 * reads when it starts painting. paintEngine hands out the one engine the device owns, and that
 * engine turns each handled draw call into a Recorded* entry. The engine follows pen and brush
 * changes through updateState, so each recorded shape carries the state in force when it was
 * drawn. Entries build up for the device's lifetime, and nothing clears them.
 */
#pragma once
// A paint surface that records what is drawn on it, in device units, instead of pixels: texts
// with their baseline and font, lines, polygons and pictures.
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QPolygon>
#include <QRect>

#include <climits>
#include <memory>
#include <vector>

namespace nb::test {

struct RecordedText {
    QString text;
    QPointF baseline;
    QFont font;
};
struct RecordedShape {
    QPolygon points;
    bool closed = false;
    QPen pen;
    QBrush brush;
};
struct RecordedImage {
    QRect target;
};

class RecordingPaintEngine : public QPaintEngine {
public:
    // AllFeatures tells QPainter that the engine handles every operation itself, so QPainter
    // passes the primitives on to it.
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Pen and brush are only stored here because drawPolygon receives neither of them. A shape
    // drawn before any state change keeps a default-constructed pen and brush.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
    }
    // Only the target rectangle is kept, truncated by toRect. The pixels and the source rectangle
    // are dropped.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { images.push_back({r.toRect()}); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        images.push_back({r.toRect()});
    }
    // p is the start of the baseline in device units. At 600 dpi, x = 421 is 421/600 inch from the
    // left.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({item.text(), p, item.font()});
    }
    // Points are rounded to integers. closed is true for every mode except PolylineMode, so an
    // open two-point shape is what the tests count as a line.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPolygon polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i].toPoint();
        shapes.push_back({polygon, mode != PolylineMode, m_pen, m_brush});
    }
    // The integer overload stores the points as they are and otherwise records exactly as the
    // floating-point one does.
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        QPolygon polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        shapes.push_back({polygon, mode != PolylineMode, m_pen, m_brush});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<RecordedText> texts;
    std::vector<RecordedShape> shapes;
    std::vector<RecordedImage> images;

private:
    QPen m_pen;
    QBrush m_brush;
};

// A page of widthInches x heightInches at dpi dots per inch.
class RecordingPaintDevice : public QPaintDevice {
public:
    // The size is truncated to whole dots: 8 x 11 inches at 600 dpi gives 4800 x 6600.
    RecordingPaintDevice(double widthInches, double heightInches, int dpi = 600)
        : m_width(int(widthInches * dpi)), m_height(int(heightInches * dpi)), m_dpi(dpi)
    {
    }
    ~RecordingPaintDevice() override = default;

    // The method is const but returns the mutable engine, so painting works through a const device
    // as well.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    RecordingPaintEngine& engine() { return m_engine; }
    int dpi() const { return m_dpi; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmWidthMM:
            // Millimetres are derived from dots: 4800 dots at 600 dpi is 8 inches, and int(203.2)
            // is 203 mm.
            return int(m_width * 25.4 / m_dpi);
        case PdmHeightMM:
            return int(m_height * 25.4 / m_dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // This returns Qt's own scale, so the device pixel ratio of 1 is reported at that
            // scale.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            // Any other metric reads as 0.
            return 0;
        }
    }

private:
    int m_width;
    int m_height;
    int m_dpi;
    // The engine is mutable because paintEngine is const and must return a non-const pointer.
    mutable RecordingPaintEngine m_engine;
};

} // namespace nb::test
