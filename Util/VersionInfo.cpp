#include "VersionInfo.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CVersionInfo, CObject)

CVersionInfo::CVersionInfo(const QString& fileName)
    : m_fileName(fileName)
{
    if (!fileName.isEmpty()) {
        m_block = VersionResource::load(fileName);
        if (m_block)
            m_translation = m_block->translation();
    }
}

QString CVersionInfo::QueryValue(const QString& valueName, uint32_t translation) const
{
    if (!m_block)
        return QString();
    return m_block->value(valueName, translation == 0 ? m_translation : translation);
}

int CVersionInfo::GetFixedInfo(QByteArray& out) const
{
    if (!m_block)
        return 0;
    out = m_block->fixedInfo();
    return 1;
}

QString CVersionInfo::GetFileVersionNumbers() const
{
    if (!m_block)
        return QString();
    const uint32_t ms = m_block->fileVersionMS();
    const uint32_t ls = m_block->fileVersionLS();
    return QString::number(ms >> 16) + u',' + QString::number(ms & 0xFFFF) + u',' + QString::number(ls >> 16) + u',' +
           QString::number(ls & 0xFFFF);
}

} // namespace nb
