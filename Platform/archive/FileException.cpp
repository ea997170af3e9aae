#include "FileException.h"

#include <cerrno>
#include <cstring>

namespace nb {

CFileException::CFileException(int cause, const QString& fileName, int osError, const QString& link)
    : m_cause(cause), m_fileName(fileName), m_osError(osError), m_link(link)
{
    QString message;
    if (osError != 0)
        message = QString::fromLocal8Bit(std::strerror(osError));
    else if (cause == endOfFile)
        message = QStringLiteral("unexpected end of file");
    else
        message = QStringLiteral("file error %1").arg(cause);
    if (!fileName.isEmpty())
        message = fileName + QStringLiteral(": ") + message;
    if (!link.isEmpty())
        message += QStringLiteral(" (link ") + link + u')';
    m_description = message;
}

CFileException CFileException::FromErrno(int osError, const QString& fileName, const QString& link)
{
    return CFileException(CauseFromErrno(osError), fileName, osError, link);
}

int CFileException::CauseFromErrno(int osError)
{
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
    case EBUSY:
    case ETXTBSY:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    default:
        return genericException;
    }
}

} // namespace nb
