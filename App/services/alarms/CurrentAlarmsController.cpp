/*
 * Keeps the list of current alarms for the current-alarms dialog. Initialize registers it once
 * with the alarm manager's notify list and fills it. Each announced change refills it from the
 * manager's entries, filtered by the group mask, and then calls onChanged. Items hold pointers
 * into the manager's entries, so ShowHelp first checks that its pointer is still among them. The
 * destructor unregisters only if Initialize registered.
 */
#include "alarms/CurrentAlarmsController.h"

#include "AppSettings.h"
#include "alarms/AlarmEntry.h"
#include "alarms/AlarmManager.h"
#include "alarms/AlarmSource.h"

#include <algorithm>

namespace nb {

// Only the low 16 bits of the mask are kept, so 0x1FFFF selects the same groups as 0xFFFF.
CCurrentAlarmsController::CCurrentAlarmsController(CAlarmManager* manager, unsigned mask, const CAppSettings* settings)
    : m_manager(manager)
    , m_mask(mask & 0xFFFF)
    , m_settings(settings)
{
}

CCurrentAlarmsController::~CCurrentAlarmsController()
{
    if (m_manager && m_registered)
        m_manager->GetNotifyList().Remove(this);
}

void CCurrentAlarmsController::Initialize()
{
    // The flag keeps a second Initialize from adding this target to the notify list twice.
    if (m_manager && !m_registered) {
        m_manager->GetNotifyList().Add(this);
        m_registered = true;
    }
    Fill();
}

void CCurrentAlarmsController::Fill()
{
    m_items.clear();
    if (m_manager) {
        for (const CAlarmEntry& entry : m_manager->GetEntries()) {
            const CAlarmSource* value = entry.GetValue();
            // An entry without a value is never listed; a value whose group mask shares no bit
            // with the mask is left out, e.g. group 0x4 with mask 0x3.
            if (value && (value->GetAlarmGroupMask() & m_mask) != 0)
                m_items.push_back({value->GetAlarmText(), &entry});
        }
    }
    if (onChanged)
        onChanged();
}

bool CCurrentAlarmsController::CanShowHelp() const
{
    return m_settings && !m_settings->GetErrorHelpFile().isEmpty();
}

bool CCurrentAlarmsController::ShowHelp(int index, QObject* window) const
{
    if (!m_settings || !m_manager || index < 0 || index >= int(m_items.size()))
        return false;
    // Only an alarm that is still current: the list may not have been told of a change yet.
    const CAlarmEntry* entry = m_items[size_t(index)].entry;
    const auto& entries = m_manager->GetEntries();
    if (std::none_of(entries.begin(), entries.end(), [entry](const CAlarmEntry& e) { return &e == entry; }))
        return false;
    const CAlarmSource* value = entry->GetValue();
    // An alarm number of 0, or a missing value, asks for topic 1.
    const unsigned number = value && value->GetAlarmNumber() != 0 ? value->GetAlarmNumber() : 1;
    return m_settings->ShowErrorHelp(window, number);
}

void CCurrentAlarmsController::handleMessage(const PostedMessage& m)
{
    // Other messages posted to this target are ignored.
    if (m.message == CAlarmManager::notifyMessage && m.wParam == CAlarmManager::notifyCommand)
        Fill();
}

} // namespace nb
