#pragma once
#include <QString>

#include <cstdint>

namespace nb {

class CAlarmManager;

// What the alarm manager needs of a fault value (CBaseVValueFehler): the text and number of its
// alarm records, the group mask the current-alarms views filter by, and the update that raises
// or clears its alarm after a status-block read. The manager keeps pointers to sources it does
// not own; a source that goes away while listed must be removed first (RemoveAll at plant close).
class CAlarmSource {
public:
    // The text of its alarm records: the fault value's name.
    virtual QString GetAlarmText() const = 0;
    // The number of its alarm records, which also selects the alarm's help topic.
    virtual uint16_t GetAlarmNumber() const = 0;
    // Views that show current alarms list those whose group mask shares a bit with theirs.
    virtual uint16_t GetAlarmGroupMask() const = 0;
    // The bits of its status word that mean the alarm is on.
    virtual uint16_t GetAlarmBitMask() const = 0;
    // Compares its alarm bits with their state at the last update and calls the manager's
    // AddAlarm (any bit now set) or RemoveAlarm (none set) when they changed. 1 when they
    // changed, else 0.
    virtual int UpdateAlarm(CAlarmManager& manager) = 0;

protected:
    ~CAlarmSource() = default;
};

} // namespace nb
