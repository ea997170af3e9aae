#pragma once
#include "Exception.h"

#include <QString>

namespace nb {

// A file that does not hold what the archive expects, or an archive used the wrong way. The
// causes keep the class library's numbers, which the program's messages are chosen by.
class CArchiveException : public CException {
public:
    enum Cause : int {
        // Written by a newer version of the program (a schema above the one it knows).
        newerVersion = -1,
        none = 0,
        genericException = 1,
        readOnly = 2,   // a write to a loading archive
        endOfFile = 3,  // the file ends, or a count or length reaches beyond its end
        writeOnly = 4,  // a read from a storing archive
        badIndex = 5,   // a malformed tag or a reference to an unknown index
        badClass = 6,   // an unknown class, or one the reader did not expect
        badSchema = 7,  // a schema the class cannot read
    };

    explicit CArchiveException(int cause, const QString& fileName = {});

    int Cause() const { return m_cause; }
    QString FileName() const { return m_fileName; }
    // Causes that mean the file is not in the expected format.
    bool IsBadFormat() const;

    // A short English description with the file name, for logs. The exception gives no message
    // text of its own (GetErrorMessage answers false): the program chooses its prompt by the
    // cause.
    QString Description() const { return m_description; }

private:
    QString m_description;
    int m_cause;
    QString m_fileName;
};

} // namespace nb
