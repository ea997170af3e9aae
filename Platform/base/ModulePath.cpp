#include "ModulePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <type_traits>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace nb {

static void moduleAnchor() {}

namespace {

// Nothing here is destroyed while the program ends, where destructors of other statics still ask
// for the folders, and nothing is left on the heap when a driver library holding a copy of this
// code is closed again: the storage is static and trivially destructible.

// A file name found once and kept. A name too long for any file call is found again at each use.
class OnceName {
public:
    template <typename Find>
    QString get(Find find)
    {
        std::call_once(m_once, [&] {
            const QString name = find();
            if (name.size() < qsizetype(std::size(m_chars))) {
                std::copy(name.cbegin(), name.cend(), m_chars);
                m_size = name.size();
                m_kept = true;
            }
        });
        if (!m_kept)
            return find();
        return m_size == 0 ? QString() : QString(m_chars, m_size);
    }

private:
    std::once_flag m_once;
    bool m_kept = false;
    qsizetype m_size = 0;
    QChar m_chars[PATH_MAX + 1];
};

static_assert(std::is_trivially_destructible_v<OnceName>);
static_assert(std::is_trivially_destructible_v<std::mutex>);
OnceName g_moduleFile;
OnceName g_programFile;

// The folder a ScopedModuleDirectory gives, on the heap only while one lives.
std::mutex g_overrideMutex;
QString* g_override = nullptr;

// One line of /proc/self/maps: start-end perms offset dev inode path. The kernel writes a line
// break in a name as "\012" (and nothing else escaped, so "\012" may also be the name's own
// text) and appends " (deleted)" to a file removed since it was mapped, which a name may end
// with too. Only the device and inode say which reading names the mapped file.
struct MapsLine {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    unsigned long devMajor = 0;
    unsigned long devMinor = 0;
    unsigned long long inode = 0;
    QByteArray path;
};

bool parseMapsLine(const QByteArray& line, MapsLine& out)
{
    const QList<QByteArray> fields = line.left(line.indexOf('/')).simplified().split(' ');
    if (fields.size() < 5)
        return false;
    const auto hex = [](const QByteArray& text, auto& value) {
        return std::from_chars(text.constData(), text.constData() + text.size(), value, 16).ec == std::errc()
            && !text.isEmpty();
    };
    const QByteArray& range = fields[0];
    const QByteArray& dev = fields[3];
    const qsizetype dash = range.indexOf('-');
    const qsizetype colon = dev.indexOf(':');
    if (dash <= 0 || colon <= 0 || !hex(range.left(dash), out.start) || !hex(range.mid(dash + 1), out.end)
        || !hex(dev.left(colon), out.devMajor) || !hex(dev.mid(colon + 1), out.devMinor))
        return false;
    const QByteArray& inode = fields[4];
    if (std::from_chars(inode.constData(), inode.constData() + inode.size(), out.inode).ec != std::errc())
        return false;
    const qsizetype slash = line.indexOf('/');
    out.path = slash >= 0 ? line.mid(slash) : QByteArray();
    return true;
}

QByteArray decodedLineBreaks(const QByteArray& text)
{
    QByteArray out = text;
    out.replace("\\012", "\n");
    return out;
}

// The name of the mapped file: among the ways the line can be read, the one whose file is the
// mapping's device and inode. Where none is (the file was removed or replaced since, an upgrade
// while the program runs, or its file system shows the mapping under another device), the name
// as the kernel most likely meant it.
QByteArray nameOfMapping(const MapsLine& line)
{
    const QByteArray deleted = " (deleted)";
    QList<QByteArray> readings;
    for (const QByteArray& text : {decodedLineBreaks(line.path), line.path}) {
        readings.append(text);
        if (text.endsWith(deleted))
            readings.append(text.chopped(deleted.size()));
    }
    for (const QByteArray& name : readings) {
        struct stat st{};
        if (::stat(name.constData(), &st) == 0 && major(st.st_dev) == line.devMajor
            && minor(st.st_dev) == line.devMinor && static_cast<unsigned long long>(st.st_ino) == line.inode)
            return name;
    }
    QByteArray guess = readings.first();
    if (guess.endsWith(deleted))
        guess.chop(deleted.size());
    return guess;
}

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
    for (const QByteArray& text : maps.split('\n')) {
        MapsLine line;
        if (!parseMapsLine(text, line) || at < line.start || at >= line.end)
            continue;
        if (line.path.isEmpty())
            return QString();
        return QFile::decodeName(nameOfMapping(line));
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
    return g_moduleFile.get([] { return fileOfAddress(reinterpret_cast<const void*>(&moduleAnchor)); });
}

QString ModulePath::moduleDirectory()
{
    {
        std::lock_guard lock(g_overrideMutex);
        if (g_override)
            return *g_override;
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
    return g_programFile.get([] {
        const unsigned long headers = getauxval(AT_PHDR);
        QString f = headers ? mappedFileOf(reinterpret_cast<const void*>(headers)) : QString();
        if (f.isEmpty())
            f = QFileInfo(readLink("/proc/self/exe")).canonicalFilePath();
        return f;
    });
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
    std::lock_guard lock(g_overrideMutex);
    m_previous = g_override ? *g_override : QString();
    delete g_override;
    g_override = new QString(dir);
}

ModulePath::ScopedModuleDirectory::~ScopedModuleDirectory()
{
    std::lock_guard lock(g_overrideMutex);
    delete g_override;
    g_override = m_previous.isEmpty() ? nullptr : new QString(m_previous);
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
