#include "SystemErrorText.h"

#include "FileErrors.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <cerrno>

namespace nb {

namespace {

enum : unsigned {
    IDS_ERR_GENERIC = 20210,
    IDS_ERR_NOT_FOUND,
    IDS_ERR_ACCESS,
    IDS_ERR_NO_SPACE,
    IDS_ERR_READ_ONLY,
    IDS_ERR_IS_FOLDER,
    IDS_ERR_NOT_FOLDER,
    IDS_ERR_LINK,
    IDS_ERR_BUSY,
    IDS_ERR_IO,
    IDS_ERR_NAME_TOO_LONG,
    IDS_ERR_EXISTS,
    IDS_ERR_TOO_MANY_FILES,
    IDS_ERR_NO_DEVICE,
    IDS_ERR_TOO_BIG,
    IDS_ERR_TIMED_OUT,
    IDS_ERR_BAD_HANDLE,
    IDS_ERR_CANCELED,
    IDS_ERR_FOLDER_MOVED,
    IDS_ERR_NOT_REGULAR,
    IDS_ERR_STALE,
    IDS_ERR_FOREIGN_LINK,
    IDS_ERR_SECOND_NAME,
};

unsigned textId(int e)
{
    switch (e) {
    case ENOENT: return IDS_ERR_NOT_FOUND;
    case EACCES:
    case EPERM: return IDS_ERR_ACCESS;
    case ENOSPC:
    case EDQUOT: return IDS_ERR_NO_SPACE;
    case EROFS: return IDS_ERR_READ_ONLY;
    case EISDIR: return IDS_ERR_IS_FOLDER;
    case ENOTDIR: return IDS_ERR_NOT_FOLDER;
    case ELOOP: return IDS_ERR_LINK;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return IDS_ERR_BUSY;
    case EIO: return IDS_ERR_IO;
    case ENAMETOOLONG: return IDS_ERR_NAME_TOO_LONG;
    case EEXIST: return IDS_ERR_EXISTS;
    case EMFILE:
    case ENFILE: return IDS_ERR_TOO_MANY_FILES;
    case ENXIO:
    case ENODEV: return IDS_ERR_NO_DEVICE;
    case EFBIG: return IDS_ERR_TOO_BIG;
    case ETIMEDOUT: return IDS_ERR_TIMED_OUT;
    case EBADF: return IDS_ERR_BAD_HANDLE;
    case ECANCELED: return IDS_ERR_CANCELED;
    case kFolderSwapped: return IDS_ERR_FOLDER_MOVED;
    case kNotRegularFile: return IDS_ERR_NOT_REGULAR;
    case ESTALE: return IDS_ERR_STALE;
    case kSecondName: return IDS_ERR_SECOND_NAME;
    default: return IDS_ERR_GENERIC;
    }
}

} // namespace

QString SystemErrorText(int errnoValue)
{
    const unsigned id = textId(errnoValue);
    if (id == IDS_ERR_GENERIC)
        return FormatResString(id, {QString::number(errnoValue)});
    return LoadResString(id);
}

QString SystemErrorText(int errnoValue, const QString& link)
{
    if (errnoValue == ELOOP && !link.isEmpty())
        return FormatResString(IDS_ERR_FOREIGN_LINK, {link});
    return SystemErrorText(errnoValue);
}

QString FileErrorText(const QString& path, int errnoValue, const QString& link)
{
    return path + QStringLiteral(": ") + SystemErrorText(errnoValue, link);
}

} // namespace nb
