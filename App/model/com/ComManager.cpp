#include "com/ComManager.h"

#include "AppSettings.h"
#include "values/BaseValue.h"
#include "tree/ChoiceList.h"
#include "Cp1252.h"
#include "tree/ModelSettings.h"
#include "ProductInfo.h"
#include "Protocol.h"
#include "com/ReadValuesJob.h"
#include "RegistryStore.h"

#include <algorithm>
#include <vector>

namespace nb {

namespace {

const QString kDriversKey = QStringLiteral("Drivers");
// Where a name without a registered library is looked for, unless it names a CAN driver.
const QString kFallbackDriver = QStringLiteral("IXXAT VCI2 - CAN");

// Settings without a plant file pause this long.
constexpr int kDefaultComIdleSleep = 100;
// The polling reads [global] TestMode again once its reading is this old: reading the plant
// file costs more than a demonstration read, and a change still shows within a moment.
constexpr std::chrono::milliseconds kTestModeRefresh{50};
// A language text goes to the device as this many characters; the line is cut first.
constexpr int kLanguageTextLength = 16;
constexpr int kLanguageLineLength = 99;

// [global] UseEcho of the open plant file, handed to every driver factory.
int useEcho()
{
    const CAppSettings* settings = CModelSettings::Installed();
    return settings ? settings->GetIniInt(QStringLiteral("UseEcho"), 0, QStringLiteral("global")) : 0;
}

} // namespace

class CComManager::WaitCursor {
public:
    explicit WaitCursor(CComManager& manager)
    {
        std::lock_guard lock(manager.m_hookMutex);
        m_hook = manager.m_waitCursor;
        if (m_hook)
            m_hook(true);
    }
    ~WaitCursor()
    {
        if (m_hook)
            m_hook(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    WaitCursorHook m_hook;
};

CComManager::CComManager(MessageTargetRef owner, const QString& productKey)
    : m_owner(std::move(owner))
    , m_productKey(productKey.isEmpty() ? CProductInfo().GetRegistryPath() : productKey)
    , m_pollTask(m_owner)
{
}

CComManager::~CComManager()
{
    {
        std::lock_guard state(m_stateMutex);
        unloadLocked();
    }
    PostResults();
}

void CComManager::SetWaitCursorHook(WaitCursorHook hook)
{
    std::lock_guard lock(m_hookMutex);
    m_waitCursor = std::move(hook);
}

QString CComManager::driversKey() const
{
    return m_productKey + u'\\' + kDriversKey;
}

// --- loading -------------------------------------------------------------------------------

QString CComManager::GetDriverPath(const QString& registryName) const
{
    // The store reads "Drivers" from the system layer only: a user cannot choose code to load.
    RegValue value;
    if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, driversKey(), registryName, value) != ERROR_SUCCESS
        || !value.isStringType())
        return QString();
    return value.text();
}

QString CComManager::RegisteredDriverName(const QString& registryName) const
{
    if (!GetDriverPath(registryName).isEmpty())
        return registryName;
    if (!registryName.startsWith(QLatin1String("CAN")) && !GetDriverPath(kFallbackDriver).isEmpty())
        return kFallbackDriver;
    return QString();
}

std::unique_ptr<CDriverLibrary> CComManager::LoadDriver(const QString& registryName, bool callAfterNew) const
{
    const QString path = GetDriverPath(RegisteredDriverName(registryName));
    if (path.isEmpty())
        return nullptr;

    std::unique_ptr<CDriverLibrary> library = CDriverLibrary::Open(path, useEcho());
    if (library && callAfterNew)
        library->Prepare();
    return library;
}

int CComManager::SelectDriver(const QString& registryName)
{
    std::lock_guard state(m_stateMutex);
    unloadLocked();

    std::unique_ptr<CDriverLibrary> library = LoadDriver(registryName, true);
    if (!library)
        return -1;
    CProtocol* driver = library->Object();
    driver->SetOwnerWindow(m_owner);
    const int result = driver->SetMonitorMode(&m_monitor, 0);

    std::unique_lock lock(m_driverLock);
    m_driver = std::move(library);
    m_driverName = registryName;
    return result;
}

void CComManager::UnloadDriver()
{
    std::lock_guard state(m_stateMutex);
    unloadLocked();
}

void CComManager::unloadLocked()
{
    if (!m_driver)
        return;
    // A connected driver is disconnected first, so no polling thread is left running in a
    // library that is about to go.
    if (m_polling.load() || m_driver->Object()->IsConnected() != 0)
        disconnectLocked();
    std::unique_lock lock(m_driverLock);
    m_driver.reset();
    m_driverName.clear();
}

bool CComManager::HasDriver() const
{
    std::shared_lock lock(m_driverLock);
    return m_driver != nullptr;
}

QString CComManager::GetDriverName() const
{
    std::shared_lock lock(m_driverLock);
    return m_driverName;
}

// --- connection ----------------------------------------------------------------------------

int CComManager::IsConnected() const
{
    std::shared_lock lock(m_driverLock);
    return m_driver ? m_driver->Object()->IsConnected() : 0;
}

int CComManager::Connect()
{
    std::lock_guard state(m_stateMutex);
    if (!HasDriver())
        return -1;
    // One polling thread at a time.
    if (m_polling.load())
        return 0;

    WaitCursor cursor(*this);
    CProtocol* driver = m_driver->Object();
    if (const int result = driver->Connect(); result != 0)
        return result;

    m_stopEvent.reset();
    m_pollTask.Reset();
    m_polling = true;
    auto proc = [this](void*) -> unsigned {
        pollThread();
        return 0;
    };
    if (!m_pollTask.Start(proc, nullptr, THREAD_PRIORITY_LOWEST)) {
        m_polling = false;
        // Connected without polling would show a connection that delivers nothing.
        driver->Disconnect();
        return -1;
    }
    return 0;
}

int CComManager::Disconnect()
{
    std::lock_guard state(m_stateMutex);
    if (!HasDriver())
        return -1;
    return disconnectLocked();
}

int CComManager::disconnectLocked()
{
    WaitCursor cursor(*this);
    // The flag first, so the thread does not serve again once its pause is cut short.
    m_pollTask.Stop(false);
    m_stopEvent.set();
    m_requests.Wake();
    m_pollTask.Stop(true);
    m_polling = false;
    // Only now: no polling request runs against a disconnected driver.
    return m_driver->Object()->Disconnect();
}

// --- device operations ---------------------------------------------------------------------

template <typename Operation>
int CComManager::forward(Operation operation)
{
    std::shared_lock lock(m_driverLock);
    if (!m_driver)
        return -1;
    CProtocol* driver = m_driver->Object();
    // A driver that answers 2 (no answers) still gets the request.
    if (driver->IsConnected() == 0)
        return -1;
    return operation(*driver);
}

int CComManager::ReadInteger(int deviceNr, int id, int* value)
{
    return forward([&](CProtocol& driver) { return driver.ReadInteger(deviceNr, id, value); });
}

int CComManager::WriteInteger(int deviceNr, int id, int value, int mode)
{
    return forward([&](CProtocol& driver) { return driver.WriteInteger(deviceNr, id, value, mode); });
}

int CComManager::ReadString(int deviceNr, int id, char* buffer, int count, int convert)
{
    const size_t size = buffer && count > 0 ? size_t(count) : 0;
    return forward([&](CProtocol& driver) {
        return driver.ReadString(deviceNr, id, std::span<char>(buffer, size), int(size), convert);
    });
}

int CComManager::WriteString(int deviceNr, int id, const char* text, int count, int convert)
{
    const qsizetype size = text && count > 0 ? count : 0;
    return forward([&](CProtocol& driver) {
        return driver.WriteString(deviceNr, id, QByteArrayView(text, size), int(size), convert);
    });
}

int CComManager::ReadBlock(int deviceNr, int firstId, uint16_t* words, int count)
{
    const size_t size = words && count > 0 ? size_t(count) : 0;
    return forward([&](CProtocol& driver) {
        return driver.ReadBlock(deviceNr, firstId, std::span<uint16_t>(words, size), int(size));
    });
}

int CComManager::ReadEventMemory(int deviceNr, int id, EventRecordTable* table, int count)
{
    return forward([&](CProtocol& driver) { return driver.ReadEventMemory(deviceNr, id, table, count); });
}

int CComManager::ResetEventMemory(int deviceNr, int id)
{
    return forward([&](CProtocol& driver) { return driver.ResetEventMemory(deviceNr, id); });
}

int CComManager::WriteLanguageTextLine(int deviceNr, int id, const QString& line)
{
    QString text = line.left(kLanguageLineLength);
    if (const qsizetype first = text.indexOf(u'\''); first >= 0) {
        const qsizetype second = text.indexOf(u'\'', first + 1);
        text = second >= 0 ? text.mid(first + 1, second - first - 1) : text.mid(first + 1);
    }
    const QByteArray bytes = Cp1252::encode(text).leftJustified(kLanguageTextLength, ' ', true);
    return forward([&](CProtocol& driver) {
        return driver.WriteLanguageText(deviceNr, id, bytes, kLanguageTextLength, 0);
    });
}

int CComManager::WriteLanguageText(int deviceNr, int id, QByteArrayView text)
{
    const QByteArray bytes = text.toByteArray().leftJustified(kLanguageTextLength, ' ', true);
    return forward([&](CProtocol& driver) {
        return driver.WriteLanguageText(deviceNr, id, bytes, kLanguageTextLength, 0);
    });
}

// --- tasks ---------------------------------------------------------------------------------

int CComManager::StartReadValuesTask(CBackgroundTask* task, CBaseTool* tool, const CBaseNodeEnum* values, int readAll)
{
    if (!task)
        return 0;
    // The thread owns the job; when no thread starts, it goes with the procedure.
    auto job = std::make_shared<CReadValuesJob>(this, task, tool, values, readAll);
    return task->Start(
        [job](void*) -> unsigned {
            job->Run();
            return 0;
        },
        nullptr, THREAD_PRIORITY_LOWEST);
}

int CComManager::comIdleSleep() const
{
    const CAppSettings* settings = CModelSettings::Installed();
    return settings ? int(settings->GetComIdleSleep()) : kDefaultComIdleSleep;
}

bool CComManager::roundTestMode()
{
    std::lock_guard lock(m_resultsMutex);
    const auto now = std::chrono::steady_clock::now();
    if (m_testMode < 0 || now - m_testModeRead >= kTestModeRefresh) {
        m_testMode = CModelSettings::TestMode() ? 1 : 0;
        m_testModeRead = now;
    }
    return m_testMode != 0;
}

bool CComManager::ServeNextRequest()
{
    // The generation of the plant the value belongs to: should that plant be closed before
    // the result is handled, the receiver drops it.
    const uint64_t generation = PlantGeneration::current();
    CBaseValue* value = nullptr;
    int kind = 0;
    int priority = 0;
    bool roundEnd = false;
    const bool taken = m_requests.GetNext(value, kind, priority, &roundEnd) != 0;
    bool served = false;
    if (taken && value && value->IsReadable()
        && (kind == REQ_READ_ONCE || kind == REQ_READ_CYCLIC || kind == REQ_WRITE_ONCE || kind == REQ_WRITE_CYCLIC)) {
        int result = 0;
        {
            ScopedTestMode testMode(roundTestMode());
            if (kind == REQ_READ_ONCE || kind == REQ_READ_CYCLIC)
                result = value->ReadValue(this);
            else
                result = value->WriteValue(this, nullptr);
        }
        // Errors go in the same batch, so the owner sees the results in the order they came.
        const PostedMessage message = result != 0
            ? PostedMessage{WM_TASKNOTIFY, TASK_ERROR, result, 0}
            : PostedMessage{WM_TASKNOTIFY, TASK_ITEMDONE, reinterpret_cast<intptr_t>(value), generation};
        {
            std::lock_guard lock(m_resultsMutex);
            m_results.push_back(message);
        }
        ++m_served;
        served = true;
    }
    if (roundEnd)
        PostResults();
    return served;
}

void CComManager::PostResults()
{
    std::lock_guard lock(m_resultsMutex);
    if (!m_results.empty())
        MessageTarget::postBatch(m_owner, m_results);
}

void CComManager::pollThread()
{
    while (!m_pollTask.StopRequested()) {
        ServeNextRequest();
        // Also when nothing was served, so an empty list does not spin. Without a pause the
        // thread goes round at once while there is work, and waits for a request (or the stop)
        // while the list is empty.
        if (const int pause = comIdleSleep(); pause > 0) {
            // What was served reaches the owner before the pause, not only at the round's end.
            PostResults();
            m_stopEvent.wait(pause);
        } else {
            m_requests.WaitForEntry();
        }
    }
    PostResults();
    m_pollTask.NotifyStopped();
}

// --- driver list ---------------------------------------------------------------------------

void CComManager::FillDriverCombo(CChoiceList& combo, QStringList& names) const
{
    combo.ResetContent();
    names.clear();

    std::vector<RegValue> values;
    RegistryStore::enumValues(HKEY_LOCAL_MACHINE, driversKey(), values);
    std::erase_if(values, [](const RegValue& v) { return !v.isStringType() || v.name.isEmpty(); });
    std::sort(values.begin(), values.end(), [](const RegValue& a, const RegValue& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });

    // While connected no library is loaded a second time.
    const bool connected = IsConnected() != 0;
    for (const RegValue& value : values) {
        QString text = value.name;
        if (!connected) {
            std::unique_ptr<CDriverLibrary> library = CDriverLibrary::Open(value.text(), useEcho());
            if (!library)
                continue;
            // A copy: the library is closed at the end of this round.
            text = library->Description();
        }
        combo.AddString(text, intptr_t(names.size()));
        names.append(value.name);
    }
}

} // namespace nb
