#include "Exception.h"

#include <QCoreApplication>

namespace nb {

bool CException::GetErrorMessage(QString&, unsigned*) const
{
    return false;
}

QString CException::GetErrorMessageText(int maxLength) const
{
    QString text;
    if (maxLength <= 0 || !GetErrorMessage(text))
        return QString();
    if (text.size() > maxLength - 1)
        text.truncate(maxLength - 1);
    return text;
}

int CException::ReportError(unsigned type, unsigned messageId) const
{
    QString text;
    if (!GetErrorMessage(text)) {
        // No resource lookup down here: the id itself says which message was meant.
        text = messageId ? QStringLiteral("Error %1").arg(messageId) : QStringLiteral("No error message is available.");
    }
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            type |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            type |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    return MessageService::instance().messageBox(text, QCoreApplication::applicationName(), type);
}

} // namespace nb
