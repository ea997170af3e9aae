#include "ArchiveException.h"

namespace nb {

namespace {

QString causeText(int cause)
{
    switch (cause) {
    case CArchiveException::newerVersion:
        return QStringLiteral("written by a newer version of the program");
    case CArchiveException::readOnly:
        return QStringLiteral("write to an archive opened for loading");
    case CArchiveException::endOfFile:
        return QStringLiteral("unexpected end of file");
    case CArchiveException::writeOnly:
        return QStringLiteral("read from an archive opened for storing");
    case CArchiveException::badIndex:
        return QStringLiteral("invalid tag or object reference");
    case CArchiveException::badClass:
        return QStringLiteral("unknown or unexpected class");
    case CArchiveException::badSchema:
        return QStringLiteral("unsupported class version");
    default:
        return QStringLiteral("archive error");
    }
}

} // namespace

CArchiveException::CArchiveException(int cause, const QString& fileName)
    : m_cause(cause), m_fileName(fileName)
{
    QString message = causeText(cause);
    if (!fileName.isEmpty())
        message = fileName + QStringLiteral(": ") + message;
    m_description = message;
}

bool CArchiveException::IsBadFormat() const
{
    return m_cause == endOfFile || m_cause == badIndex || m_cause == badClass
        || m_cause == badSchema;
}

} // namespace nb
