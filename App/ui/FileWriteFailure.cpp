#include "FileWriteFailure.h"

#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SystemErrorText.h"

#include <QCoreApplication>
#include <QDir>

namespace nb {

QString FileWriteFailure::Text(const QString& path, const FileWriteResult& write)
{
    // Nothing to name: the write failed all the same, and that is what the user must know.
    const QString reason = write.Error() != 0 ? SystemErrorText(write.Error(), write.Link()) : LoadResString(IDS_UNKNOWN_REASON);
    return FormatResString(IDS_CANNOT_WRITE, {QDir::toNativeSeparators(path), reason});
}

void FileWriteFailure::Show(const QString& path, const FileWriteResult& write)
{
    MessageService::instance().messageBox(Text(path, write), QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONEXCLAMATION, IDS_CANNOT_WRITE);
}

} // namespace nb
