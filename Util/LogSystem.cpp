#include "LogSystem.h"

#include "FileWriter.h"
#include "MessageService.h"
#include "ModulePath.h"
#include "TextFile.h"
#include "TickCount.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace nb {
namespace {

bool isMainProgram()
{
    return ModulePath::moduleFile() == ModulePath::programFile();
}

// A new log file with its header, made by the writer (a link at the name is followed only when it
// is the running user's or root's; what the log says of plants and users is the owner's to read),
// then opened for the lines under the same rules.
bool openLogFile(const QString& path, const QByteArray& header, QFile& file)
{
    FileWriter::Options options;
    options.privateFile = true;
    // A log grows past any reader's limit of the gate; nothing reads it back.
    options.readerLimit = std::numeric_limits<int64_t>::max();
    if (!FileWriter::replace(path, header, options))
        return false;
    int error = 0;
    const int fd = FileWriter::openForUpdate(path, 0, options, &error);
    if (fd < 0)
        return false;
    if (::lseek(fd, 0, SEEK_END) < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

CLogSystem::CLogSystem()
    : m_mainProgram(isMainProgram())
{
}

CLogSystem::~CLogSystem()
{
    std::unique_lock lock(m_setup);
    closeFiles();
}

void CLogSystem::closeFiles()
{
    for (auto& f : m_files)
        if (f)
            f->file.close();
    m_files.clear();
}

bool CLogSystem::Init(const QString& folder, const QString& name, const QString& title, int level, bool flush,
                      unsigned maxFileSize, int numLevels, int numFiles)
{
    std::unique_lock lock(m_setup);
    m_initialised = false;
    closeFiles();
    m_folder = folder;
    m_name = name;
    m_title = title;
    m_flush = flush;
    m_maxFileSize = maxFileSize;
    m_numLevels = numLevels > 0 ? numLevels : 0;
    numFiles = numFiles > 0 ? numFiles : 1;
    m_levelMap.assign(size_t(m_numLevels), 0);
    for (int i = 0; i < m_numLevels; ++i)
        m_levelMap[size_t(i)] = unsigned(std::min(i, numFiles - 1));
    m_level = level;

    if (level != -1) {
        QString header = title + QStringLiteral(" Log File\n");
        if (m_mainProgram)
            header += QStringLiteral("Started at: ")
                      + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMM dd hh:mm:ss AP yyyy"))
                      + QStringLiteral("\n\n");
        const QByteArray headerBytes = TextFile::encodeWindows(header);
        for (int i = 0; i < numFiles; ++i) {
            const QString fileName = numFiles == 1 ? name + QStringLiteral(".log")
                                                   : name + QStringLiteral("_%1.log").arg(i);
            auto entry = std::make_unique<LogFile>();
            const QString path = ModulePath::writableLocation(fileName, folder);
            entry->path = path;
            if (!openLogFile(path, headerBytes, entry->file)) {
                closeFiles();
                lock.unlock();
                MessageService::instance().messageBox(
                    QStringLiteral("Couldn't intialize log system.\nLogging for this session will be disabled!"),
                    QStringLiteral("Logging error"), MB_OK | MB_ICONERROR);
                return false;
            }
            m_files.push_back(std::move(entry));
        }
    }
    m_initialised = true;
    return true;
}

bool CLogSystem::IsEnabled(int level) const
{
    return m_initialised.load() && level <= m_level.load();
}

int CLogSystem::GetFileCount() const
{
    std::shared_lock lock(m_setup);
    return int(m_files.size());
}

QString CLogSystem::GetFilePath(int index) const
{
    std::shared_lock lock(m_setup);
    if (index < 0 || size_t(index) >= m_files.size())
        return QString();
    return m_files[size_t(index)]->path;
}

int CLogSystem::FileOfLevel(int level) const
{
    std::shared_lock lock(m_setup);
    if (m_files.empty())
        return -1;
    if (level < 0)
        return 0;
    if (level >= m_numLevels)
        return int(m_files.size()) - 1;
    return int(std::min<size_t>(m_levelMap[size_t(level)], m_files.size() - 1));
}

QString CLogSystem::KindWord(int kind)
{
    switch (kind) {
    case KindWarning:
        return QStringLiteral("] WARNING: ");
    case KindSeriousError:
        return QStringLiteral("] SERIOUS ERROR: ");
    case KindFatalError:
        return QStringLiteral("] FATAL ERROR: ");
    default:
        return QStringLiteral("] ");
    }
}

void CLogSystem::WriteLine(int kind, int level, const QString& text)
{
    const QString line = QString::number(GetTickCount()) + QStringLiteral(" [Log Level ") + QString::number(level)
                         + KindWord(kind) + text + u'\n';
    const QByteArray bytes = TextFile::encodeWindows(line);
    const int index = FileOfLevel(level);
    std::shared_lock lock(m_setup);
    if (index < 0 || size_t(index) >= m_files.size())
        return;
    LogFile& f = *m_files[size_t(index)];
    // One writer per file at a time: lines never interleave; other files write in parallel.
    std::lock_guard busy(f.busy);
    f.file.write(bytes);
    if (m_flush)
        f.file.flush();
}

void CLogSystem::write(int kind, int level, const char* format, va_list args, size_t extra, const QString& prefix)
{
    QString text = prefix + QString::vasprintf(format, args);
    const qsizetype limit = qsizetype(std::strlen(format) + extra);
    if (text.size() > limit)
        text.truncate(limit);
    WriteLine(kind, level, text);
}

void CLogSystem::LogText(int kind, int level, const QString& text)
{
    if (IsEnabled(level))
        WriteLine(kind, level, text);
}

#define NB_LOG_VARIANT(name, kind)                                                                 \
    void CLogSystem::name(int level, const char* format, ...)                                      \
    {                                                                                              \
        if (!format || !IsEnabled(level))                                                          \
            return;                                                                                \
        va_list args;                                                                              \
        va_start(args, format);                                                                    \
        write(kind, level, format, args, 1024, QString());                                         \
        va_end(args);                                                                              \
    }

NB_LOG_VARIANT(Log, KindPlain)
NB_LOG_VARIANT(LogWarning, KindWarning)
NB_LOG_VARIANT(LogSeriousError, KindSeriousError)
NB_LOG_VARIANT(LogFatalError, KindFatalError)
#undef NB_LOG_VARIANT

void CLogSystem::LogSourceLine(int kind, int level, const char* format, const char* sourceFile, unsigned line, ...)
{
    if (!format || !IsEnabled(level))
        return;
    const QString prefix = QStringLiteral("File: %1 Line %2 - ")
                               .arg(QString::fromUtf8(sourceFile ? sourceFile : "(null)"))
                               .arg(line);
    va_list args;
    va_start(args, line);
    write(kind, level, format, args, 2048 + std::strlen("File: %s Line %u - "), prefix);
    va_end(args);
}

CLogSystem& GetLogSystem()
{
    static CLogSystem log;
    return log;
}

} // namespace nb
