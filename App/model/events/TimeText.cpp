/*
 * Expands a strftime-like pattern by hand from a QDateTime in local time, copying every character
 * that is not a recognised directive unchanged.
 */
#include "events/TimeText.h"

#include <QDateTime>

namespace nb {

namespace {

// Pads with zeros to width unless dropZeros is set, e.g. day 5 gives "05", or "5" for "%#d"; a
// wider value is never cut.
QString number(int value, int width, bool dropZeros)
{
    QString digits = QString::number(value);
    if (!dropZeros && digits.size() < width)
        digits.prepend(QString(width - digits.size(), u'0'));
    return digits;
}

} // namespace

QString FormatLocalTime(std::time_t time, const QString& pattern)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(time), Qt::LocalTime);
    const QDate date = local.date();
    const QTime clock = local.time();
    QString out;
    out.reserve(pattern.size() + 8);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        qsizetype j = i + 1;
        const bool dropZeros = pattern[j] == u'#';
        // A "#" at the very end stays as the directive character and so falls to the default case.
        if (dropZeros && j + 1 < pattern.size())
            ++j;
        const QChar c = pattern[j];
        QString piece;
        switch (c.unicode()) {
        case u'%': piece = QStringLiteral("%"); break;
        case u'd': piece = number(date.day(), 2, dropZeros); break;
        case u'm': piece = number(date.month(), 2, dropZeros); break;
        // Keeps two digits even for a negative year: -5 gives ((-5 % 100) + 100) % 100 = 95.
        case u'y': piece = number(((date.year() % 100) + 100) % 100, 2, dropZeros); break;
        case u'Y': piece = number(date.year(), 4, dropZeros); break;
        case u'H': piece = number(clock.hour(), 2, dropZeros); break;
        case u'M': piece = number(clock.minute(), 2, dropZeros); break;
        case u'S': piece = number(clock.second(), 2, dropZeros); break;
        // On the twelve-hour clock, hour 0 shows as 12 and hour 13 as 1.
        case u'I': piece = number(clock.hour() % 12 == 0 ? 12 : clock.hour() % 12, 2, dropZeros); break;
        case u'p': piece = clock.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case u'j': piece = number(date.dayOfYear(), 3, dropZeros); break;
        default:
            // For an unknown directive only the "%" is written here; the characters after it are
            // copied by the next passes of the loop.
            out += pattern[i];
            continue;
        }
        out += piece;
        i = j;
    }
    return out;
}

} // namespace nb
