/*
 * Builds, stores and restores one alarm record. The constructor trims the user name and starts the
 * gone time equal to the come time, Serialize writes or reads the fields in one fixed order, and
 * SetGone later stamps the gone time and flag.
 */
#include "alarms/AlarmItem.h"

#include "Archive.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CAlarmItem, CObject, 0 | VERSIONABLE_SCHEMA)

CAlarmItem::CAlarmItem(int number, const QString& text, int64_t comeTime, const QString& userName)
    : m_userName(userName)
    , m_comeTime(int32_t(comeTime))
    , m_goneTime(int32_t(comeTime))
    , m_number(number)
    , m_text(text)
{
    // Blanks are dropped from the end one at a time, so "op  " becomes "op", and a name of only
    // blanks becomes empty.
    while (m_userName.endsWith(u' '))
        m_userName.chop(1);
}

void CAlarmItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << uint16_t(m_gone) << uint32_t(m_goneTime) << uint32_t(m_comeTime) << uint32_t(m_number);
        ar << m_text << m_userName;
    } else {
        uint16_t gone = 0;
        uint32_t goneTime = 0;
        uint32_t comeTime = 0;
        uint32_t number = 0;
        ar >> gone >> goneTime >> comeTime >> number;
        m_gone = gone;
        m_goneTime = int32_t(goneTime);
        m_comeTime = int32_t(comeTime);
        // Read unsigned, then reinterpreted as signed, so a stored 0xFFFFFFFF comes back as -1.
        m_number = int(int32_t(number));
        ar >> m_text >> m_userName;
    }
}

QString CAlarmItem::GetLine(int /*index*/) const
{
    return m_text;
}

void CAlarmItem::SetGone(int64_t time)
{
    m_goneTime = int32_t(time);
    m_gone = 1;
}

} // namespace nb
