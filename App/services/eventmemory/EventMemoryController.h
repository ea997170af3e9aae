#pragma once
#include "BackgroundTask.h"
#include "MessageTarget.h"
#include "eventstore/EventMemoryFile.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace nb {

class CAppSettings;
class CBasePlant;
class CBaseTool;
class CComManager;
class CPrintViewBase;

// What the event-memory dialog ("Ereignisspeicher") does, without its widgets: the store open
// for the dialog's lifetime, the device and read lists, the grid's rows for the selection, and
// the read, delete and print commands.
//
// The read runs on the dialog's task; while it runs, read, delete, print and close are refused
// and the store is not touched. A store that may only be read is shown, but neither read into
// nor deleted from (the store says so once when it is opened). Its end (TASK_FINISHED or TASK_STOPPED) refreshes the lists and
// selects the read just made; a driver error (TASK_ERROR) and an error of the store during the
// read are one message each, shown here on the user-interface thread. The destructor stops the
// task and waits for its thread before the store goes.
class CEventMemoryController : public MessageTarget {
    Q_OBJECT
public:
    enum : unsigned {
        RIGHT_EVENT_MEMORY_PRINT = 34,
        RIGHT_EVENT_MEMORY_READ = 35,
        IDS_NO_DEVICE = 222,   // "Es muß ein gültiges Gerät ausgewählt werden !"
        IDS_READ_FAILED = 220, // "Fehler beim Lesen des Ereignisspeichers !"
        IDS_DRIVER_ERROR = 231,
        IDS_CONFIRM_DELETE = 219,
    };

    struct Environment {
        CBasePlant* plant = nullptr;
        CComManager* com = nullptr;
        // The store's file, CommVisual and CommRMC; the installed settings when null.
        const CAppSettings* settings = nullptr;
        // The right's check with its login question; without one every right is refused.
        std::function<bool(unsigned right)> checkRight;
        // Connected, or connected now after asking (right 28); false ends the command.
        std::function<bool()> ensureConnected;
        // After every task notification: the navigation bar's connection picture.
        std::function<void()> connectionChanged;
        std::function<QString()> userName;
        // Prints the report (default: CPrintViewBase::PrintDirect).
        std::function<bool(CPrintViewBase& view)> print;
        std::function<void(bool on)> waitCursor;
    };

    struct DeviceItem {
        QString text;
        // -1 "Alle Geräte", 0 a device only known from the store, else the plant's device.
        intptr_t data = 0;
        CBaseTool* tool = nullptr;
    };
    struct DateItem {
        QString text;
        int64_t readTime = 0;
    };

    explicit CEventMemoryController(Environment environment);
    ~CEventMemoryController() override;

    // Opens the store, fills both lists, selects the device of preselected (by device number;
    // the first item without one) and "Alle", and fills the grid.
    void Initialize(const CBaseTool* preselected = nullptr);

    const std::vector<DeviceItem>& GetDevices() const { return m_devices; }
    const std::vector<DateItem>& GetDates() const { return m_dates; }
    int GetDeviceSelection() const { return m_device; }
    int GetDateSelection() const { return m_date; }
    void SelectDevice(int index);
    void SelectDate(int index);
    // The selection: the device's caption (empty for every device) and the read (0 for all).
    QString GetSelectedCaption() const;
    int64_t GetSelectedReadTime() const;
    const EventGridContent& GetGrid() const { return m_grid; }
    void FillGrid();

    // Button 1108: a device of the plant, right 35, the connection, then the task.
    bool Read();
    // Button 210: after the question, the selection's rows.
    bool Delete();
    // Button 108: right 34, then the grid's rows through the event print.
    bool Print();

    bool IsRunning() const;
    // Read, delete, print and close while no read runs; reset never.
    bool AreCommandsEnabled() const { return !IsRunning(); }
    // Read and delete besides: not on a store that may only be read.
    bool AreWritesEnabled() const { return AreCommandsEnabled() && !m_store.IsReadOnly(); }
    bool CanClose() const { return !IsRunning(); }

    CEventMemoryFile& GetStore() { return m_store; }
    CBackgroundTask& GetTask() { return m_task; }

    // After every change of the lists, the grid or the task's state.
    std::function<void()> onChanged;

protected:
    void handleMessage(const PostedMessage& m) override;

private:
    const CAppSettings* settings() const;
    void fillDates();
    void setPolling(bool on);
    void changed();

    Environment m_env;
    CEventMemoryFile m_store;
    CBackgroundTask m_task;
    std::vector<DeviceItem> m_devices;
    std::vector<DateItem> m_dates;
    int m_device = -1;
    int m_date = -1;
    EventGridContent m_grid;
    bool m_running = false;
    bool m_waitCursor = false;
};

} // namespace nb
