#include "FileFilter.h"

#include <QStringList>

namespace nb {

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // Qt shows only the description, so the pattern goes in brackets when it names none.
        const bool hasPattern = parts[i].contains(QLatin1Char('('));
        out.append(hasPattern ? parts[i] : parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace nb
