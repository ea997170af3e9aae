#pragma once
#include "VisualViewContext.h"
#include "VisualWindow.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nb::test {

// A bitmap file of one colour, written as a 24-bit Windows bitmap.
inline void WriteBitmap(const QString& path, int width, int height, const QColor& colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "BMP")) << path.toStdString();
}

// What the widget shows, as the screen would.
inline QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A left click at a point of the widget, delivered to that widget alone.
inline void ClickAt(QWidget& widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

inline QColor PixelAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The requests the windows post to the main frame.
struct PostedRequests {
    struct Request {
        unsigned message;
        intptr_t wParam;
    };
    std::vector<Request> requests;

    void attach(VisualViewContext& context)
    {
        context.post = [this](unsigned message, intptr_t wParam) { requests.push_back({message, wParam}); };
    }
};

} // namespace nb::test

inline void PrintTo(const QColor& colour, std::ostream* os)
{
    *os << colour.name().toStdString();
}

#include "ReaderTestSupport.h"
#include "readers/CfgLoadContext.h"

namespace nb::test {

// Texts formatted as in a loaded plant: Arial 10, black, no background of their own.
struct PlantTextFormat {
    PlantTextFormat() { CFormatedString::SetDefaultFormat(CfgLoadContext::BuiltInDefaultFormat()); }
    DefaultFormatGuard guard;
};

} // namespace nb::test
