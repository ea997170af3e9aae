#pragma once
#include "Object.h"

#include <QString>

#include <exception>
#include <string>

namespace nb {

// Base of the exceptions that carry a message for the user: file, archive and the utility
// library's own errors. Thrown and caught by value.
class CException : public CObject, public std::exception {
    NB_DECLARE_DYNAMIC(CException)
public:
    // The message in the program's words, for a message box or the log.
    virtual QString GetErrorMessage() const;
    const char* what() const noexcept override;

protected:
    CException() = default;
    // The message that GetErrorMessage and what() answer.
    void SetErrorMessage(const QString& message);

private:
    QString m_message;
    std::string m_what;
};

} // namespace nb
