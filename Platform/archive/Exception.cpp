#include "Exception.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CException, CObject)

QString CException::GetErrorMessage() const
{
    return m_message;
}

const char* CException::what() const noexcept
{
    return m_what.c_str();
}

void CException::SetErrorMessage(const QString& message)
{
    m_message = message;
    m_what = message.toStdString();
}

} // namespace nb
