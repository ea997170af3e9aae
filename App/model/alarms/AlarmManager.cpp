#include "alarms/AlarmManager.h"

#include "alarms/AlarmFiles.h"
#include "alarms/AlarmSource.h"

#include <algorithm>

namespace nb {

CAlarmManager::CAlarmManager()
    : m_notifyList(notifyMessage, notifyCommand, 0)
{
}

CAlarmManager::~CAlarmManager()
{
    RemoveAll();
}

void CAlarmManager::AddAlarm(CAlarmSource* value)
{
    if (!value || find(value) != m_entries.end())
        return;
    const QString user = m_userName ? m_userName() : QString();
    AlarmRecordRef record = AppendAlarmCome(*value, user);
    // A box shown while the record was written runs the event loop, and with it the value's next
    // update, which may have added the entry already: one entry per value, or a second one would
    // stay current for ever.
    if (find(value) != m_entries.end())
        return;
    m_entries.emplace_back(value, std::move(record));
}

void CAlarmManager::RemoveAlarm(CAlarmSource* value)
{
    const auto it = find(value);
    if (it == m_entries.end())
        return;
    const AlarmRecordRef record = it->GetRecord();
    m_entries.erase(it);
    MarkAlarmGone(record);
}

void CAlarmManager::RemoveAll()
{
    m_entries.clear();
}

bool CAlarmManager::IsCurrent(const CAlarmSource* value) const
{
    return find(value) != m_entries.end();
}

void CAlarmManager::SetUserNameSource(std::function<QString()> source)
{
    m_userName = std::move(source);
}

std::list<CAlarmEntry>::iterator CAlarmManager::find(const CAlarmSource* value)
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [value](const CAlarmEntry& entry) { return entry.GetValue() == value; });
}

std::list<CAlarmEntry>::const_iterator CAlarmManager::find(const CAlarmSource* value) const
{
    return std::find_if(m_entries.cbegin(), m_entries.cend(),
                        [value](const CAlarmEntry& entry) { return entry.GetValue() == value; });
}

} // namespace nb
