#pragma once
#include <QString>

#include <functional>

namespace nb {

class CAppSettings;
class CBackgroundTask;
class CBaseNodeEnum;
class CBasePlant;
class CBaseTool;
class CBaseValue;
class CComManager;
class CDeviceAccess;
class CPrintViewBase;
class CRequestList;

// What the parametrization and standard-values dialogs take from the program: the open plant,
// the communication manager, the settings and the main window's checks. Hooks left empty have a
// plain default (stated at each); a missing right check refuses every right.
struct DeviceServiceEnvironment {
    CBasePlant* plant = nullptr;
    // The device operations, the batch read and the polling's request list.
    CComManager* com = nullptr;
    // Without a manager (tests): the device operations go here, the batch read runs on the
    // dialog's task with them, and the polling pause works on this list (may be null).
    CDeviceAccess* access = nullptr;
    CRequestList* requests = nullptr;
    // CommVisual, CommRMC and STD_PATH; the installed settings when null.
    const CAppSettings* settings = nullptr;

    // The right's check with its login question.
    std::function<bool(unsigned right)> checkRight;
    // Connected, or connected now after asking; false ends the command. Default: connected.
    std::function<bool()> ensureConnected;
    // After every task notification and device access: the navigation bar's connection picture.
    std::function<void()> connectionChanged;
    std::function<void(bool on)> waitCursor;
    // The file to save to or load from, starting in the folder; empty when cancelled. Without a
    // hook nothing is saved or loaded.
    std::function<QString(const QString& folder)> askSaveFile;
    std::function<QString(const QString& folder)> askOpenFile;
    // Prints the report; default CPrintViewBase::PrintDirect (with the printer dialog).
    std::function<bool(CPrintViewBase& view)> print;
    // Edits a value in its entry dialog; 1 when confirmed. Default: the value's own Edit.
    std::function<int(CBaseValue& value)> edit;

    // The hooks' answers with their defaults.
    bool CheckRight(unsigned right) const { return checkRight && checkRight(right); }
    bool EnsureConnected() const { return !ensureConnected || ensureConnected(); }
    void ConnectionChanged() const
    {
        if (connectionChanged)
            connectionChanged();
    }
    void WaitCursor(bool on) const
    {
        if (waitCursor)
            waitCursor(on);
    }
    int Edit(CBaseValue& value) const;
    bool Print(CPrintViewBase& view) const;
    CDeviceAccess* Access() const;
    CRequestList* Requests() const;
    const CAppSettings* Settings() const;
    // The batch read (CComManager::StartReadValuesTask, or the same job on the task with the
    // access given); the task's start result.
    int StartReadValuesTask(CBackgroundTask& task, CBaseTool* tool, const CBaseNodeEnum* values, int readAll) const;
    // With CommVisual = 2 the status blocks, with CommRMC = 2 the remote-control writes leave the
    // polling while a task runs (on false) and come back after it (on true).
    void SetPolling(bool on) const;
};

// The environment's wait cursor while the object lives (file work that keeps the window busy).
class ServiceWaitCursor {
public:
    explicit ServiceWaitCursor(const DeviceServiceEnvironment& env) : m_env(env) { m_env.WaitCursor(true); }
    ~ServiceWaitCursor() { m_env.WaitCursor(false); }
    ServiceWaitCursor(const ServiceWaitCursor&) = delete;
    ServiceWaitCursor& operator=(const ServiceWaitCursor&) = delete;

private:
    const DeviceServiceEnvironment& m_env;
};

} // namespace nb
