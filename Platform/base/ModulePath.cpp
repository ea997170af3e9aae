#include "ModulePath.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace nb {

static void moduleAnchor() {}

static std::mutex g_moduleDirectoryMutex;
static QString g_moduleDirectoryOverride;

QString ModulePath::fileOfAddress(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return QString();
    QString f = QString::fromLocal8Bit(info.dli_fname);
    // The main program reports its bare name or an empty one; the executable's path is exact.
    if (f.isEmpty() || !f.contains(QLatin1Char('/'))) {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0)
            f = QString::fromLocal8Bit(buf, int(n));
    }
    // A module started or loaded through a link lives where the link leads: its own files
    // (INSTALL.INI, the user file, the drivers beside it) are there.
    const QFileInfo file(f);
    const QString real = file.canonicalFilePath();
    return real.isEmpty() ? file.absoluteFilePath() : real;
}

QString ModulePath::moduleFile()
{
    return fileOfAddress(reinterpret_cast<const void*>(&moduleAnchor));
}

QString ModulePath::moduleDirectory()
{
    {
        std::lock_guard lock(g_moduleDirectoryMutex);
        if (!g_moduleDirectoryOverride.isEmpty())
            return g_moduleDirectoryOverride;
    }
    const QString f = moduleFile();
    if (f.isEmpty())
        return programDirectory();
    return QFileInfo(f).absolutePath() + QLatin1Char('/');
}

QString ModulePath::programDirectory()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QDir::currentPath() + QLatin1Char('/');
    return QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath() + QLatin1Char('/');
}

ModulePath::ScopedModuleDirectory::ScopedModuleDirectory(const QString& folder)
{
    QString dir = QFileInfo(folder).absoluteFilePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    std::lock_guard lock(g_moduleDirectoryMutex);
    m_previous = g_moduleDirectoryOverride;
    g_moduleDirectoryOverride = dir;
}

ModulePath::ScopedModuleDirectory::~ScopedModuleDirectory()
{
    std::lock_guard lock(g_moduleDirectoryMutex);
    g_moduleDirectoryOverride = m_previous;
}

QString ModulePath::userDataDirectory()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    QString dir = base + QStringLiteral("/norvi/");
    QDir().mkpath(dir);
    return dir;
}

namespace {

// Whether fileName can be written below dir (which ends with '/'): an existing file when it is
// writable; a new one when the nearest existing folder on its way (a name may carry subfolders,
// which the writer creates) is a folder that takes new entries. A regular file on the way makes
// every write fail, whatever its own permissions say.
bool canWriteFileAt(const QString& dir, const QString& fileName)
{
    const QFileInfo file(dir + fileName);
    if (file.exists())
        return file.isWritable();
    QString folder = dir;
    QStringList parts = fileName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeLast();
    for (const QString& part : parts) {
        const QString next = folder + part + QLatin1Char('/');
        if (!QFileInfo::exists(folder + part))
            break;
        folder = next;
        if (!QFileInfo(folder).isDir())
            break;
    }
    return QFileInfo(folder).isDir() && access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString ModulePath::writableLocation(const QString& fileName, const QString& preferredDir, const QString& userSubfolder)
{
    QString dir = preferredDir.isEmpty() ? programDirectory() : preferredDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (canWriteFileAt(dir, fileName))
        return dir + fileName;
    const QString fallback = userDataDirectory() + userSubfolder + fileName;
    QDir().mkpath(QFileInfo(fallback).absolutePath());
    return fallback;
}

} // namespace nb
