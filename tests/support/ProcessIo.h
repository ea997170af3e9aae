#pragma once

#include <QByteArray>
#include <QFile>

namespace nb::test {

// Bytes this process has read from files and pipes so far; -1 where the system does not say.
// Counts what a reader really asked of the system, whatever caches it keeps.
inline qint64 BytesReadByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace nb::test
