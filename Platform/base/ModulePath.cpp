#include "ModulePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace nb {

static void moduleAnchor() {}

static std::mutex g_moduleDirectoryMutex;
static QString g_moduleDirectoryOverride;

namespace {

// The file mapped at the address, as the kernel names it (absolute, links resolved). Neither
// argv[0] (what dladdr names the program by, chosen by whoever starts it) nor /proc/self/exe (the
// dynamic loader when the program was started through one, perhaps a copy the user owns) says
// which file the code came from.
QString mappedFileOf(const void* address)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    QByteArray maps;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        maps.append(chunk, n);
    }
    ::close(fd);
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const QByteArray& line : maps.split('\n')) {
        // start-end perms offset dev inode path
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        if (dash <= 0 || blank <= dash)
            continue;
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        const char* text = line.constData();
        if (std::from_chars(text, text + dash, start, 16).ec != std::errc()
            || std::from_chars(text + dash + 1, text + blank, end, 16).ec != std::errc() || at < start || at >= end)
            continue;
        const qsizetype slash = line.indexOf('/', blank);
        if (slash < 0)
            return QString();
        QByteArray path = line.mid(slash);
        // A file replaced since it was mapped (an upgrade while the program runs).
        const QByteArray deleted = " (deleted)";
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        return QFile::decodeName(path);
    }
    return QString();
}

QString readLink(const char* path)
{
    char buf[4096];
    const ssize_t n = readlink(path, buf, sizeof buf - 1);
    return n > 0 ? QString::fromLocal8Bit(buf, int(n)) : QString();
}

} // namespace

QString ModulePath::fileOfAddress(const void* address)
{
    const QString mapped = mappedFileOf(address);
    if (!mapped.isEmpty())
        return mapped;
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return QString();
    QString f = QString::fromLocal8Bit(info.dli_fname);
    // The main program reports its bare name or an empty one; the executable's path is exact.
    if (f.isEmpty() || !f.contains(QLatin1Char('/')))
        f = readLink("/proc/self/exe");
    // A module started or loaded through a link lives where the link leads: its own files
    // (INSTALL.INI, the user file, the drivers beside it) are there.
    const QFileInfo file(f);
    const QString real = file.canonicalFilePath();
    return real.isEmpty() ? file.absoluteFilePath() : real;
}

QString ModulePath::moduleFile()
{
    static const QString file = fileOfAddress(reinterpret_cast<const void*>(&moduleAnchor));
    return file;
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

QString ModulePath::programFile()
{
    // The program's headers lie in its first mapping; the loader points AT_PHDR at them also
    // when it was started itself with the program as its argument.
    static const QString file = [] {
        const unsigned long headers = getauxval(AT_PHDR);
        QString f = headers ? mappedFileOf(reinterpret_cast<const void*>(headers)) : QString();
        if (f.isEmpty())
            f = QFileInfo(readLink("/proc/self/exe")).canonicalFilePath();
        return f;
    }();
    return file;
}

QString ModulePath::programDirectory()
{
    const QString f = programFile();
    if (f.isEmpty())
        return QDir::currentPath() + QLatin1Char('/');
    return QFileInfo(f).absolutePath() + QLatin1Char('/');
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
