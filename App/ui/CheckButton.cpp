#include "CheckButton.h"

#include "DialogKeys.h"
#include "DrawTextFormat.h"

#include <QPainter>

namespace nb {

CCheckButton::CCheckButton(QWidget* parent) : CCheckButton(QString(), parent)
{
}

CCheckButton::CCheckButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_nFormat(DrawTextFormat::DT_CENTER | DrawTextFormat::DT_WORDBREAK)
{
    // Its dialog sets the states: Enter on it is the dialog's.
    DialogKeys::LeaveEnterToDialog(this);
    setAutoDefault(false);
}

int CCheckButton::SetCheck(int state)
{
    if (state == m_nCheck)
        return m_nCheck;
    const int previous = m_nCheck;
    m_nCheck = state;
    update();
    return previous;
}

void CCheckButton::SetTextFormat(unsigned format)
{
    if (format == m_nFormat)
        return;
    m_nFormat = format;
    update();
}

void CCheckButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor textColor = pal.color(QPalette::ButtonText);
    const int w = width();
    const int h = height();
    const bool pressed = isDown() || m_nCheck != 0;
    const QString caption = text();
    const QFontMetrics metrics = fontMetrics();

    // The text's own rectangle, centred: the focus frame goes round it.
    const QRect textArea(4, 0, w - 8, h);
    QRect focus = DrawTextFormat::Measure(metrics, textArea, caption, m_nFormat & ~DrawTextFormat::DT_CENTER);
    focus.moveCenter(rect().center());
    focus.adjust(-3, -3, 3, 3);

    const int d = pressed ? 2 : 0;
    p.fillRect(0, 0, w + d, h + d, face);
    // A black frame with its corners cut, the corner pixels in the light colour.
    p.setPen(light);
    p.drawPoint(0, 0);
    p.drawPoint(w - 1, 0);
    p.drawPoint(0, h - 1);
    p.drawPoint(w - 1, h - 1);
    p.setPen(Qt::black);
    p.drawLine(1, 0, w - 2, 0);
    p.drawLine(1, h - 1, w - 2, h - 1);
    p.drawLine(0, 1, 0, h - 2);
    p.drawLine(w - 1, 1, w - 1, h - 2);
    if (pressed) {
        // A thick sunken edge.
        p.drawRect(1, 1, w - 3, h - 3);
        p.drawRect(2, 2, w - 4, h - 4);
    } else {
        p.setPen(light);
        for (int k = 1; k <= 2; ++k) {
            p.drawLine(k, h - k - 1, k, k);
            p.drawLine(k, k, w - k - 1, k);
        }
        p.setPen(shadow);
        for (int k = 1; k <= 2; ++k) {
            p.drawLine(k, h - k - 1, w - k - 2, h - k - 1);
            p.drawLine(w - k - 1, h - k - 1, w - k - 1, k + 1);
        }
    }

    const QRect textSize = DrawTextFormat::Measure(metrics, textArea, caption, m_nFormat);
    const int unusedHeight = h - textSize.height();
    const QRect textRect = textArea.translated(d, d + unusedHeight / 2);
    if (!isEnabled()) {
        p.setPen(pal.color(QPalette::Disabled, QPalette::ButtonText));
        DrawTextFormat::Draw(p, textRect, caption, DrawTextFormat::DT_CENTER | DrawTextFormat::DT_WORDBREAK);
    } else {
        p.setPen(textColor);
        DrawTextFormat::Draw(p, textRect, caption, m_nFormat);
    }

    if (hasFocus()) {
        QPen dotted(Qt::black);
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        const QRect f = focus.translated(d, d);
        p.drawRect(f.x(), f.y(), f.width() - 1, f.height() - 1);
    }
}

} // namespace nb
