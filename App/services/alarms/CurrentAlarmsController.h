#pragma once
#include "MessageTarget.h"

#include <QString>

#include <functional>
#include <vector>

namespace nb {

class CAlarmEntry;
class CAlarmManager;
class CAppSettings;

// What the current-alarms dialog ("Aktuelle Alarme") shows: the alarms current now whose fault
// value's group mask shares a bit with the dialog's mask, in the order they came, by the value's
// name. Registered with the manager's notify list while it lives, it fills again on every
// change the list announces.
class CCurrentAlarmsController : public MessageTarget {
    Q_OBJECT
public:
    struct Item {
        QString name;
        const CAlarmEntry* entry = nullptr;
    };

    // mask: 0xFFFF for every alarm. settings: the error help file and its topics (may be null).
    CCurrentAlarmsController(CAlarmManager* manager, unsigned mask, const CAppSettings* settings);
    ~CCurrentAlarmsController() override;

    // Registers with the notify list and fills.
    void Initialize();
    void Fill();

    const std::vector<Item>& GetItems() const { return m_items; }
    unsigned GetMask() const { return m_mask; }
    // The help button works only with an error help file.
    bool CanShowHelp() const;
    // The help topic of the item's alarm number (1 for alarms without one); false without an
    // item or help.
    bool ShowHelp(int index, QObject* window) const;

    // Called after every fill.
    std::function<void()> onChanged;

protected:
    void handleMessage(const PostedMessage& m) override;

private:
    CAlarmManager* m_manager;
    unsigned m_mask;
    const CAppSettings* m_settings;
    std::vector<Item> m_items;
    bool m_registered = false;
};

} // namespace nb
