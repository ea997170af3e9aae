#include "PlantPath.h"

#include "ModulePath.h"
#include "WinPath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace nb {

namespace {

// The folder of the plant file as the settings give it, with a trailing '/'.
QString folderOf(const QString& plantFile)
{
    return WinPath::directoryOf(plantFile);
}

} // namespace

QString PlantPath::inside(const QString& plantFolder, const QString& value)
{
    if (plantFolder.isEmpty())
        return QString();
    if (WinPath::isAbsolute(value))
        return QString();
    QString relative = value;
    relative.replace(u'\\', u'/');
    QStringList parts;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts << part;
    }
    if (parts.isEmpty())
        return QString();
    const QString folder = WinPath::withSlash(plantFolder);
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    const QString path = WinPath::findCaseInsensitive(folder + parts.join(u'/'));
    // The nearest entry on the way that exists, its links followed, must lie in the folder.
    QString probe = path;
    while (probe.size() > folder.size()) {
        const QFileInfo info(probe);
        if (info.exists() || info.isSymLink()) {
            const QString real = info.canonicalFilePath();
            if (real.isEmpty() || real == root || !real.startsWith(WinPath::withSlash(root)))
                return QString();
            return path;
        }
        probe = info.path();
    }
    return path;
}

QString PlantPath::withoutFinalLink(const QString& plantFolder, const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isSymLink())
        return path;
    const QString folder = WinPath::withSlash(plantFolder);
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(WinPath::withSlash(root)))
        return QString();
    return folder + real.mid(root.size() + 1);
}

QString PlantPath::recordingLocation(const QString& plantFile, const QString& path)
{
    const QString folder = folderOf(plantFile);
    if (path.isEmpty() || !path.startsWith(folder))
        return path;
    return ModulePath::writableLocation(path.mid(folder.size()), folder, userSubfolder(plantFile));
}

QString PlantPath::userLocation(const QString& plantFile, const QString& name)
{
    const QString path = ModulePath::userDataDirectory() + userSubfolder(plantFile) + name;
    QDir().mkpath(name.endsWith(u'/') ? path : QFileInfo(path).absolutePath());
    return path;
}

bool PlantPath::isElsewhere(const QString& plantFile, const QString& path)
{
    return !path.isEmpty() && !path.startsWith(folderOf(plantFile));
}

QString PlantPath::userSubfolder(const QString& plantFile)
{
    const QFileInfo info(plantFile);
    const QByteArray hash = QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    QString name = info.completeBaseName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u'_');
    return QStringLiteral("plants/%1-%2/").arg(name, QString::fromLatin1(hash.left(8)));
}

} // namespace nb
