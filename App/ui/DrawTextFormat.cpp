#include "DrawTextFormat.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace nb {

int DrawTextFormat::QtFlags(unsigned format)
{
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // Vertical placement is DrawText's only for single lines.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        flags |= Qt::AlignVCenter;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

QString DrawTextFormat::Fitted(const QFontMetrics& metrics, const QRect& rect, const QString& text, unsigned format)
{
    if (!(format & DT_END_ELLIPSIS) || (format & DT_WORDBREAK))
        return text;
    const int mnemonic = (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, rect.width(), mnemonic);
    return lines.join(u'\n');
}

QRect DrawTextFormat::Measure(const QFontMetrics& metrics, const QRect& rect, const QString& text, unsigned format)
{
    const QString shown = Fitted(metrics, rect, text, format);
    const int flags = QtFlags(format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM));
    QRect bounds = metrics.boundingRect(rect, flags, shown);
    // DrawText keeps the rectangle's top-left corner; the size becomes the text's.
    bounds.moveTopLeft(rect.topLeft());
    if (shown.isEmpty())
        bounds.setHeight(metrics.height());
    return bounds;
}

int DrawTextFormat::Draw(QPainter& painter, const QRect& rect, const QString& text, unsigned format)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const QString shown = Fitted(metrics, rect, text, format);
    QRect used;
    painter.drawText(rect, QtFlags(format), shown, &used);
    return used.height();
}

} // namespace nb
