#include "readers/FileNotFoundBox.h"

#include "MessageBoxes.h"
#include "MessageService.h"
#include "ResourceSource.h"

#include <QCoreApplication>

namespace nb {

void ShowFileNotFoundBox(const QString& path)
{
    constexpr unsigned fileNotFound = 200;
    MessageService::instance().beep(MB_ICONEXCLAMATION);
    QString text = LoadResString(fileNotFound);
    // The string's "%1" takes the path; the path itself is never read as a format.
    const qsizetype place = text.indexOf(QLatin1String("%1"));
    if (place >= 0)
        text.replace(place, 2, path);
    MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace nb
