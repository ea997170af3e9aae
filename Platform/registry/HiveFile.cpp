#include "HiveFile.h"

#include "FileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

namespace {

std::mutex g_filesMutex;
std::map<QString, std::shared_ptr<HiveFile>>& files()
{
    static std::map<QString, std::shared_ptr<HiveFile>> m;
    return m;
}

long errorFromErrno(int e)
{
    // A folder in the way, a file where its folder should be or a link not followed: no write
    // there will ever succeed.
    return (e == EACCES || e == EPERM || e == EROFS || e == ENOTDIR || e == ELOOP) ? ERROR_ACCESS_DENIED
                                                                                   : ERROR_REGISTRY_IO_FAILED;
}

// Hives and their lock files as they were always made: readable by all, for the umask to narrow.
FileWriter::Options hiveOptions()
{
    FileWriter::Options options;
    options.newMode = 0644;
    options.makeFolders = true;
    return options;
}

// Holds the exclusive lock of a hive file for one change.
class FileLock {
public:
    // Makes the hive's folder when it is missing.
    explicit FileLock(const QString& lockPath)
    {
        int error = 0;
        m_fd = FileWriter::openForUpdate(lockPath, O_CREAT, hiveOptions(), &error);
        if (m_fd < 0) {
            m_error = errorFromErrno(error);
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = ERROR_REGISTRY_IO_FAILED;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    long error() const { return m_error; }

private:
    int m_fd = -1;
    long m_error = ERROR_SUCCESS;
};

} // namespace

std::shared_ptr<HiveFile> HiveFile::at(const QString& path, RegHive hive)
{
    std::lock_guard lock(g_filesMutex);
    auto& m = files();
    auto it = m.find(path);
    if (it != m.end())
        return it->second;
    std::shared_ptr<HiveFile> f(new HiveFile(path, hive));
    m.emplace(path, f);
    return f;
}

void HiveFile::forgetAll()
{
    std::lock_guard lock(g_filesMutex);
    files().clear();
}

HiveFile::Stamp HiveFile::stampNow() const
{
    Stamp s;
    struct stat st{};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = quint64(st.st_dev);
    s.ino = quint64(st.st_ino);
    s.size = quint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

std::shared_ptr<const RegDocument> HiveFile::refreshLocked()
{
    const Stamp st = stampNow();
    if (!st.exists) {
        if (!m_doc || m_stamp.exists) {
            m_doc = std::make_shared<const RegDocument>(m_hive);
            m_bytes.clear();
        }
        m_stamp = st;
        return m_doc;
    }
    // File times are coarser than the time two writes may lie apart, and a replaced file may get
    // its predecessor's inode back: a file changed within the last moments is compared by content.
    const qint64 nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const bool recent = nowNs - st.mtimeNs < 2000000000LL;
    if (m_doc && st == m_stamp && !recent)
        return m_doc;

    QFile f(m_path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    if (m_doc && bytes == m_bytes && m_stamp.exists) {
        m_stamp = st;
        return m_doc;
    }
    m_doc = std::make_shared<const RegDocument>(RegDocument::parse(bytes, m_hive));
    m_bytes = bytes;
    m_stamp = st;
    return m_doc;
}

std::shared_ptr<const RegDocument> HiveFile::snapshot()
{
    std::lock_guard lock(m_mutex);
    return refreshLocked();
}

bool HiveFile::writable() const
{
    // A change takes "<file>.lock" and renames a new file over the hive, both in the hive's
    // folder; a folder in place of either file, or a file in place of a folder, fails every write.
    const QFileInfo hive(m_path);
    if (hive.exists() && hive.isDir())
        return false;
    const QFileInfo lock(m_path + QStringLiteral(".lock"));
    if (lock.exists() && (lock.isDir() || ::access(QFile::encodeName(lock.absoluteFilePath()).constData(), W_OK) != 0))
        return false;
    // The folder, or the nearest existing folder above it that the write would create it in.
    QString dir = hive.absolutePath();
    while (!QFileInfo::exists(dir)) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            return false;
        dir = up;
    }
    return QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

long HiveFile::writeLocked(const QByteArray& bytes)
{
    const FileWriteResult result = FileWriter::replace(m_path, bytes, hiveOptions());
    return result ? ERROR_SUCCESS : errorFromErrno(result.Error());
}

long HiveFile::modify(const std::function<bool(RegDocument&)>& change)
{
    std::lock_guard writers(m_writeMutex);
    FileLock fileLock(m_path + QStringLiteral(".lock"));
    if (fileLock.error() != ERROR_SUCCESS)
        return fileLock.error();

    std::shared_ptr<const RegDocument> current;
    {
        std::lock_guard lock(m_mutex);
        current = refreshLocked();
    }
    RegDocument copy(*current);
    if (!change(copy))
        return ERROR_SUCCESS;
    const QByteArray bytes = copy.serialize();
    const long rc = writeLocked(bytes);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::lock_guard lock(m_mutex);
    m_doc = std::make_shared<const RegDocument>(std::move(copy));
    m_bytes = bytes;
    m_stamp = stampNow();
    return ERROR_SUCCESS;
}

} // namespace nb
