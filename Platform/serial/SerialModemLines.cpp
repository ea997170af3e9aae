#include "SerialModemLines.h"

#include "FileWriter.h"
#include "SerialTypes.h"

#include <QDir>
#include <QFile>

namespace nb {

namespace {
constexpr unsigned kLineMask = MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON;
constexpr qint64 kMaxFileSize = 32;
} // namespace

QString SerialModemLines::fileOf(const QString& devicePath)
{
    const QString dir = qEnvironmentVariable(kEnvironmentVariable);
    if (dir.isEmpty() || devicePath.isEmpty())
        return QString();
    QString name = devicePath;
    // One flat file per device path.
    name.replace(u'/', u'_');
    return QDir(dir).filePath(name + QStringLiteral(".lines"));
}

std::optional<unsigned> SerialModemLines::injected(const QString& devicePath)
{
    const QString file = fileOf(devicePath);
    if (file.isEmpty())
        return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const unsigned lines = QString::fromLatin1(f.read(kMaxFileSize)).trimmed().toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return lines & kLineMask;
}

bool SerialModemLines::inject(const QString& devicePath, unsigned lines)
{
    const QString file = fileOf(devicePath);
    if (file.isEmpty())
        return false;
    // Another process may read the file at any moment: it sees the old lines or the new ones.
    FileWriter::Options options;
    options.readerLimit = kMaxFileSize;
    options.makeFolders = true;
    return FileWriter::replace(file, QByteArray::number(lines & kLineMask), options).Written();
}

bool SerialModemLines::clear(const QString& devicePath)
{
    const QString file = fileOf(devicePath);
    if (file.isEmpty())
        return false;
    return !QFile::exists(file) || QFile::remove(file);
}

} // namespace nb
