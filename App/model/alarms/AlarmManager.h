#pragma once
#include "WindowNotifyList.h"
#include "alarms/AlarmEntry.h"

#include <QString>

#include <functional>
#include <list>

namespace nb {

class CAlarmSource;

// The plant's current alarms, in the order in which they came, raised and cleared by the fault
// values after each status-block read. An alarm that comes is written at once to the alarm
// file of the day with the name of the logged-in user; when it goes, its record in that file
// gets the gone time (AlarmFiles.h). Closing the plant (RemoveAll) forgets the current alarms
// without gone marks.
//
// Windows that show current alarms register with the notify list, which sends them WM_COMMAND
// with notifyCommand; the main frame notifies after UpdateAlarms reported a change.
//
// All on the user-interface thread; the manager has no lock of its own (the notify list guards
// its window set itself).
class CAlarmManager {
public:
    static constexpr unsigned notifyMessage = 0x0111; // WM_COMMAND
    static constexpr intptr_t notifyCommand = 32769;

    CAlarmManager();
    ~CAlarmManager();
    CAlarmManager(const CAlarmManager&) = delete;
    CAlarmManager& operator=(const CAlarmManager&) = delete;

    // Nothing when the value's alarm is current already; else its come record is appended to
    // today's alarm file and the value is listed (also when the file could not be written).
    void AddAlarm(CAlarmSource* value);
    // Nothing when the value's alarm is not current; else the entry goes and its come record
    // gets the gone time.
    void RemoveAlarm(CAlarmSource* value);
    // Forgets every entry; the alarm files are not touched.
    void RemoveAll();

    bool IsCurrent(const CAlarmSource* value) const;
    int GetCount() const { return int(m_entries.size()); }
    const std::list<CAlarmEntry>& GetEntries() const { return m_entries; }

    CWindowNotifyList& GetNotifyList() { return m_notifyList; }

    // Where the name of the logged-in user comes from (empty when nobody is logged in); without
    // a source the records carry no user.
    void SetUserNameSource(std::function<QString()> source);

private:
    std::list<CAlarmEntry>::iterator find(const CAlarmSource* value);
    std::list<CAlarmEntry>::const_iterator find(const CAlarmSource* value) const;

    CWindowNotifyList m_notifyList;
    std::list<CAlarmEntry> m_entries;
    std::function<QString()> m_userName;
};

} // namespace nb
