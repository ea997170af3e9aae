#pragma once
#include "Exception.h"

#include <QString>

namespace nb {

// A file operation that failed, with the class library's cause numbers and the system's error.
class CFileException : public CException {
public:
    enum Cause : int {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    // link: another user's link that refused the path (ELOOP), as walked, for the message.
    CFileException(int cause, const QString& fileName, int osError = 0, const QString& link = QString());
    // The exception for a failed call that left this errno value.
    static CFileException FromErrno(int osError, const QString& fileName, const QString& link = QString());
    static int CauseFromErrno(int osError);

    int Cause() const { return m_cause; }
    QString FileName() const { return m_fileName; }
    int OsError() const { return m_osError; }
    QString Link() const { return m_link; }

    // A short English description with the file name, for logs. The exception gives no message
    // text of its own (GetErrorMessage answers false): the program chooses its prompt by the
    // cause.
    QString Description() const { return m_description; }

private:
    QString m_description;
    int m_cause;
    QString m_fileName;
    int m_osError;
    QString m_link;
};

} // namespace nb
