#pragma once
#include "PlatformApi.h"
#include "MessageService.h"

#include <QString>

namespace nb NB_PLATFORM_API {

// Root of the system's exceptions (file, archive and error exceptions): each can tell its
// message and report itself in a message box. Thrown by value, caught by reference.
class CException {
public:
    virtual ~CException() = default;

    // The message text; false (and message unchanged) when the exception has none.
    virtual bool GetErrorMessage(QString& message, unsigned* helpContext = nullptr) const;
    // The message cut to at most maxLength - 1 characters, as a buffer of maxLength holds it;
    // empty when there is none.
    QString GetErrorMessageText(int maxLength) const;
    // Shows the message in a box and returns the button chosen. Without a message the string
    // messageId is shown, or a general text when that is 0. A type without an icon gets the
    // exclamation mark (OK, OK/Cancel) or the question mark (Yes/No, Yes/No/Cancel).
    virtual int ReportError(unsigned type = MB_OK, unsigned messageId = 0) const;

protected:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
};

} // namespace nb
