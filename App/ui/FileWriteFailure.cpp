#include "FileWriteFailure.h"

#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SystemErrorText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nb {

int FileWriteFailure::Probe(const QString& path)
{
    if (path.isEmpty())
        return ENOENT;
    const QByteArray name = QFile::encodeName(path);
    // Opened for writing, but neither truncated nor written: the file stays as it is.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != ENOENT) {
        return errno;
    } else {
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (::access(folder.constData(), W_OK | X_OK) != 0)
            return errno;
    }
    // The file could be written; a full disk still keeps the new contents out.
    struct statvfs disk {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0)
        return ENOSPC;
    return 0;
}

QString FileWriteFailure::Text(const QString& path, int osError)
{
    int error = Probe(path);
    if (error == 0)
        error = osError;
    // Nothing to name: the write failed all the same, and that is what the user must know.
    const QString reason = error != 0 ? SystemErrorText(error) : LoadResString(IDS_UNKNOWN_REASON);
    return FormatResString(IDS_CANNOT_WRITE, {QDir::toNativeSeparators(path), reason});
}

void FileWriteFailure::Show(const QString& path, int osError)
{
    MessageService::instance().messageBox(Text(path, osError), QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONEXCLAMATION, IDS_CANNOT_WRITE);
}

} // namespace nb
