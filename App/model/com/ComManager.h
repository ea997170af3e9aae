#pragma once
#include "BackgroundTask.h"
#include "com/ComMonitor.h"
#include "com/DeviceAccess.h"
#include "com/DriverLibrary.h"
#include "Event.h"
#include "MessageTarget.h"
#include "Object.h"
#include "com/RequestList.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace nb {

class CBaseNodeEnum;
class CBaseTool;
class CChoiceList;
class CProtocol;
class EventRecordTable;

// The one gate between the program and the communication driver: loads the driver library
// that the product key's "Drivers" names, forwards the device operations to its object while
// it is connected, and runs the polling thread that works through the request list.
//
// Every device operation answers the driver's result, or -1 while no driver is loaded or the
// driver says it is not connected. Connect, Disconnect, SelectDriver and UnloadDriver may be
// called from any thread and are serialised; the device operations run on any thread at once
// (the driver serialises its requests). A driver is never deleted while a device operation
// runs in it.
class CComManager : public CObject, public CDeviceAccess {
public:
    // Shown while Connect and Disconnect run (true), and taken away again (false), on the
    // calling thread. Nothing by default: the model shows no cursor of its own.
    using WaitCursorHook = std::function<void(bool show)>;

    // owner receives the polling thread's WM_TASKNOTIFY and becomes the driver's owner window
    // (may be empty). productKey: the product key below HKEY_LOCAL_MACHINE; empty: the one the
    // INSTALL.INI beside the program names.
    explicit CComManager(MessageTargetRef owner = {}, const QString& productKey = QString());
    // Disconnects when connected, then unloads the driver.
    ~CComManager() override;
    CComManager(const CComManager&) = delete;
    CComManager& operator=(const CComManager&) = delete;

    // Loads the driver library registered under the name: AfterNew, the owner window and the
    // monitor. A driver loaded before is unloaded first (disconnected first when connected).
    // -1 when nothing could be loaded (silently), else what SetMonitorMode answers.
    int SelectDriver(const QString& registryName);
    // Disconnects when connected; then deletes the object and closes its library.
    void UnloadDriver();
    bool HasDriver() const;
    // The registry name the loaded driver was selected with; empty without a driver.
    QString GetDriverName() const;

    // The library registered under the name with its object made, AfterNew only when asked.
    // A name without a value that does not begin with "CAN" falls back to the driver registered
    // as "IXXAT VCI2 - CAN". nullptr on any failure, without a message.
    std::unique_ptr<CDriverLibrary> LoadDriver(const QString& registryName, bool callAfterNew) const;
    // The name whose library LoadDriver loads for the name: the name itself when registered,
    // else the fallback above when that applies and is registered; empty when none.
    QString RegisteredDriverName(const QString& registryName) const;
    // The library's path registered under the name (the system layer only); empty when none.
    QString GetDriverPath(const QString& registryName) const;

    // 0 without a driver, else the driver's answer: 0 not connected, 1 connected, 2 connected
    // but the devices do not answer.
    int IsConnected() const;
    // Connects the driver and starts the polling thread. -1 without a driver or when the thread
    // cannot be started (the driver is disconnected again); the driver's error when it cannot
    // connect; 0 when connected, and also when the polling thread runs already.
    int Connect();
    // Stops the polling thread and waits for it, then disconnects the driver. -1 without a
    // driver, else the driver's answer.
    int Disconnect();
    // Whether the polling thread runs.
    bool IsPolling() const { return m_polling.load(); }

    // The device operations.
    int ReadInteger(int deviceNr, int id, int* value) override;
    int WriteInteger(int deviceNr, int id, int value, int mode) override;
    int ReadString(int deviceNr, int id, char* buffer, int count, int convert) override;
    int WriteString(int deviceNr, int id, const char* text, int count, int convert) override;
    int ReadBlock(int deviceNr, int firstId, uint16_t* words, int count) override;
    int ReadEventMemory(int deviceNr, int id, EventRecordTable* table, int count);
    int ResetEventMemory(int deviceNr, int id);
    // Sends one line of a language-text file as text number id: the part between its first two
    // apostrophes (after the first one when there is no second; the whole line when there is
    // none), cut or padded with blanks to 16 characters, unconverted.
    int WriteLanguageTextLine(int deviceNr, int id, const QString& line);
    // Sends the 16 bytes of a language text as text number id, exactly as given (a shorter text
    // is padded with blanks, a longer one cut), never converted.
    int WriteLanguageText(int deviceNr, int id, QByteArrayView text);

    // Starts the batch read (CReadValuesJob) on the task at the lowest priority: the tool's
    // base values first, then the listed values. Answers the task's start result.
    int StartReadValuesTask(CBackgroundTask* task, CBaseTool* tool, const CBaseNodeEnum* values, int readAll);

    // Empties the list and names, then adds every registered driver: its registry name while
    // connected (no library is loaded then), else its description from an object made without
    // AfterNew; a driver that cannot be loaded is left out. names receives the registry names;
    // each entry's item data is its index there.
    void FillDriverCombo(CChoiceList& combo, QStringList& names) const;

    // The polling thread's work list; the plant registers its cyclic requests here.
    CRequestList& GetRequestList() { return m_requests; }

    // One cycle of the polling thread without its pause: takes the next request and reads or
    // writes its value when the value is readable; its result is TASK_ITEMDONE with the value
    // (carrying the plant generation of the moment the request was taken) or TASK_ERROR with the
    // result. The results of a round go to the owner in one batch (PostResults) when the last
    // entry of the list has been taken, or when the list is empty. [global] TestMode is read
    // for the reads at most every 50 ms. false when nothing was served.
    bool ServeNextRequest();
    // Posts the results not posted yet, in the order they came; the polling thread does so
    // before each pause and when it ends.
    void PostResults();
    // Requests served by ServeNextRequest since the manager was made.
    uint64_t GetServedCount() const { return m_served.load(); }

    void SetWaitCursorHook(WaitCursorHook hook);
    MessageTargetRef GetOwner() const { return m_owner; }
    const CComMonitor& GetMonitor() const { return m_monitor; }

private:
    class WaitCursor;

    int disconnectLocked();
    void unloadLocked();
    // The driver while it is loaded and connected, for one device operation.
    template <typename Operation>
    int forward(Operation operation);
    void pollThread();
    int comIdleSleep() const;
    bool roundTestMode();
    QString driversKey() const;

    MessageTargetRef m_owner;
    QString m_productKey;
    CComMonitor m_monitor;
    CRequestList m_requests;
    CBackgroundTask m_pollTask;
    // Ends the polling thread's pauses.
    Event m_stopEvent{true, false};

    // Serialises Connect, Disconnect, SelectDriver and UnloadDriver.
    mutable std::mutex m_stateMutex;
    // Held shared by every device operation, exclusively while the driver changes.
    mutable std::shared_mutex m_driverLock;
    std::unique_ptr<CDriverLibrary> m_driver;
    QString m_driverName;
    std::atomic<bool> m_polling{false};
    std::atomic<uint64_t> m_served{0};

    // The results not posted yet, and the TestMode reading the requests use.
    std::mutex m_resultsMutex;
    std::vector<PostedMessage> m_results;
    int m_testMode = -1; // -1: not read yet
    std::chrono::steady_clock::time_point m_testModeRead;

    std::mutex m_hookMutex;
    WaitCursorHook m_waitCursor;
};

} // namespace nb
