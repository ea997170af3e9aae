#include "WinPath.h"

#include <QDir>
#include <QFileInfo>

namespace nb {

static bool hasDrive(const QString& s)
{
    return s.size() >= 2 && s[1] == QLatin1Char(':') && s[0].isLetter() && s[0].unicode() < 128;
}

bool WinPath::isAbsolute(const QString& stored)
{
    if (hasDrive(stored))
        return true;
    return stored.startsWith(QLatin1Char('/')) || stored.startsWith(QLatin1Char('\\'));
}

QString WinPath::toLocal(const QString& stored, const QString& baseDir)
{
    QString p = stored;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hasDrive(p)) {
        p = p.mid(2);
        if (!p.startsWith(QLatin1Char('/')))
            p.prepend(QLatin1Char('/'));
    }
    if (!p.startsWith(QLatin1Char('/')) && !baseDir.isEmpty()) {
        QString base = baseDir;
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        p = base + p;
    }
    return p;
}

QString WinPath::findCaseInsensitive(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString dirPath = cur.isEmpty() ? QStringLiteral(".") : cur;
        QString next = cur + part;
        if (part != QLatin1String(".") && part != QLatin1String("..") && !QFileInfo::exists(next)) {
            const QStringList entries =
                QDir(dirPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString match;
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    break;
                }
            }
            if (match.isEmpty())
                return path;
            next = cur + match;
        }
        cur = next;
        if (i + 1 < parts.size())
            cur += QLatin1Char('/');
    }
    return cur;
}

QString WinPath::resolve(const QString& stored, const QString& baseDir)
{
    return findCaseInsensitive(toLocal(stored, baseDir));
}

QString WinPath::directoryOf(const QString& path)
{
    const qsizetype i = path.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QString() : path.left(i + 1);
}

QString WinPath::withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace nb
