/*
 * Shows a system error code to the user in a warning box through MessageService, taking the text
 * from strerror_l in the "C" locale. Codes that have no system text get a generic message instead
 * of the text.
 */
#include "LastErrorBox.h"

#include "MessageService.h"

#include <QString>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace nb {

namespace {

// The system's text in the "C" locale, which is US English; empty when it has none.
QString systemText(int code)
{
    // A separate "C" locale object leaves the process locale unchanged; it is freed once the text
    // has been copied into a QString, and if it cannot be made the code falls back to the generic
    // message.
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c == locale_t(0))
        return QString();
    const char* text = strerror_l(code, c);
    QString result = text ? QString::fromLocal8Bit(text) : QString();
    freelocale(c);
    // The system's "Unknown error" text counts as no text, so unknown codes get the fallback
    // message.
    if (result.startsWith(QLatin1String("Unknown error")))
        return QString();
    return result;
}

} // namespace

int ShowLastWin32Error(int line, const char* sourceFile)
{
    // errno is read at the moment of the call, so this must run before any other call can change
    // it.
    return ShowWin32Error(errno, line, sourceFile);
}

int ShowWin32Error(int code, int line, const char* sourceFile)
{
    const QString text = systemText(code);
    if (text.isEmpty()) {
        MessageService::instance().messageBox(
            QStringLiteral("An error occured calling FormatMessage().Error Code %1").arg(code),
            QStringLiteral("Generic"), MB_OK | MB_ICONWARNING);
        return code;
    }
    const QString caption = QStringLiteral("Generic, Line=%1, File=%2")
                                .arg(line)
                                .arg(QString::fromLocal8Bit(sourceFile ? sourceFile : ""));
    MessageService::instance().messageBox(text, caption, MB_OK | MB_ICONWARNING);
    return code;
}

} // namespace nb
