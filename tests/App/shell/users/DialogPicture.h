#pragma once
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace nb::test {

// A dialog's picture as the user sees it, and where each control lies in it.
class DialogPicture {
public:
    explicit DialogPicture(QWidget* dialog) : m_dialog(dialog), m_image(dialog->grab().toImage()) {}

    QRect rectOf(const QWidget* control) const
    {
        return QRect(control->mapTo(m_dialog, QPoint(0, 0)), control->size());
    }
    // The control's part of the picture, in device pixels.
    QImage part(const QWidget* control) const
    {
        const qreal ratio = m_image.devicePixelRatio();
        const QRect r = rectOf(control);
        return m_image.copy(QRect(r.topLeft() * ratio, r.size() * ratio));
    }
    const QImage& image() const { return m_image; }

    // Every control is shown whole inside the dialog, and none covers another.
    void expectLaidOut(const std::vector<QWidget*>& controls) const
    {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const QWidget* c = controls[i];
            SCOPED_TRACE(c->objectName().toStdString() + " " + c->metaObject()->className());
            EXPECT_TRUE(c->isVisible());
            const QRect r = rectOf(c);
            EXPECT_TRUE(m_dialog->rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            EXPECT_GE(r.height(), c->minimumSizeHint().height());
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(r.intersects(rectOf(controls[j]))) << "overlaps control " << j;
        }
    }

private:
    QWidget* m_dialog;
    QImage m_image;
};

} // namespace nb::test
