/*
 * Does the event-memory dialog's work on the store and a background task. Initialize opens the
 * store and fills the device and read lists through choice-list adapters. FillGrid rebuilds the
 * grid's rows for the selected caption and read time. Read hands a job to the task and sets
 * m_running; the task's notifications arrive in handleMessage, which switches polling off at the
 * start and, at the end, saves the store, refreshes the lists and selects a read. Each change ends
 * in changed(), which calls onChanged so the view can redraw.
 */
#include "eventmemory/EventMemoryController.h"

#include "eventmemory/EventMemoryPrintView.h"

#include "AppSettings.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "com/ComManager.h"
#include "eventstore/EventMemoryRead.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ChoiceList.h"
#include "tree/ModelSettings.h"

#include <QCoreApplication>

namespace nb {

namespace {

// The lists are filled through the model's choice-list seam.
template <typename Item, typename Make>
class ItemChoices : public CChoiceList {
public:
    // Keeps a reference to the caller's vector, so the adapter is only used while that vector
    // lives, as in Initialize and fillDates.
    ItemChoices(std::vector<Item>& items, Make make) : m_items(items), m_make(make) {}
    void ResetContent() override { m_items.clear(); }
    // Each added string becomes one item made by the factory, and its position is returned; for
    // example, the third add returns 2.
    int AddString(const QString& text, intptr_t data) override
    {
        m_items.push_back(m_make(text, data));
        return int(m_items.size()) - 1;
    }
    int GetCount() const override { return int(m_items.size()); }
    // The controller keeps the selection in its own indices, so a selection made through this seam
    // is dropped.
    void SetCurSel(int) override {}

private:
    std::vector<Item>& m_items;
    Make m_make;
};

// Deduces Item and Make, so a lambda factory can be passed without naming its type.
template <typename Item, typename Make>
ItemChoices<Item, Make> choices(std::vector<Item>& items, Make make)
{
    return ItemChoices<Item, Make>(items, make);
}

} // namespace

CEventMemoryController::CEventMemoryController(Environment environment)
    : m_env(std::move(environment))
    , m_task(this)
{
}

CEventMemoryController::~CEventMemoryController()
{
    // The task writes to the store: its thread ends before the store goes.
    m_task.Stop(true);
    // Only a wait cursor that this controller turned on in TASK_STARTED is turned off here.
    if (m_waitCursor && m_env.waitCursor)
        m_env.waitCursor(false);
}

const CAppSettings* CEventMemoryController::settings() const
{
    return m_env.settings ? m_env.settings : CModelSettings::Installed();
}

void CEventMemoryController::changed()
{
    if (onChanged)
        onChanged();
}

void CEventMemoryController::Initialize(const CBaseTool* preselected)
{
    // With no settings at all, no file is opened.
    if (const CAppSettings* s = settings())
        m_store.Open(s->GetEventMemoryFile());

    m_devices.clear();
    auto devices = choices(m_devices, [](const QString& text, intptr_t data) {
        // Data above 0 is read as the address of a plant object; items with -1 or 0 get no tool,
        // so Read refuses them.
        return DeviceItem{text, data, data > 0 ? dynamic_cast<CBaseTool*>(reinterpret_cast<CObject*>(data)) : nullptr};
    });
    std::vector<QString> listed;
    if (m_env.plant) {
        m_env.plant->FillToolCombo(devices);
        for (const DeviceItem& item : m_devices)
            listed.push_back(item.text);
    }
    m_store.FillDeviceCombo(devices, listed);

    fillDates();
    // Both lists start at index 0, or at -1 when a list is empty.
    m_date = m_dates.empty() ? -1 : 0;
    m_device = m_devices.empty() ? -1 : 0;
    if (preselected) {
        for (size_t i = 0; i < m_devices.size(); ++i) {
            // The match is by device number, not by pointer. Items without a tool are skipped, and
            // with no match the first item stays selected.
            if (m_devices[i].tool && m_devices[i].tool->GetDeviceNr() == preselected->GetDeviceNr()) {
                m_device = int(i);
                break;
            }
        }
    }
    FillGrid();
}

void CEventMemoryController::fillDates()
{
    auto dates = choices(m_dates, [](const QString& text, intptr_t data) { return DateItem{text, int64_t(data)}; });
    m_store.FillDateCombo(dates);
}

void CEventMemoryController::SelectDevice(int index)
{
    // While a read runs, the task writes to the store, so the grid is not refilled meanwhile.
    // Out-of-range indices, such as -1 from a cleared combo, are ignored.
    if (index < 0 || index >= int(m_devices.size()) || IsRunning())
        return;
    m_device = index;
    FillGrid();
}

void CEventMemoryController::SelectDate(int index)
{
    if (index < 0 || index >= int(m_dates.size()) || IsRunning())
        return;
    m_date = index;
    FillGrid();
}

QString CEventMemoryController::GetSelectedCaption() const
{
    if (m_device < 0 || m_device >= int(m_devices.size()))
        return QString();
    const DeviceItem& item = m_devices[size_t(m_device)];
    if (item.tool)
        return item.tool->GetCaption();
    // A tool gives its current caption and a store-only item (data 0) gives its text. The "every
    // device" item (-1) gives an empty caption, which selects all devices.
    return item.data == 0 ? item.text : QString();
}

int64_t CEventMemoryController::GetSelectedReadTime() const
{
    return m_date >= 0 && m_date < int(m_dates.size()) ? m_dates[size_t(m_date)].readTime : 0;
}

void CEventMemoryController::FillGrid()
{
    if (m_env.waitCursor)
        m_env.waitCursor(true);
    m_store.FillGrid(m_grid, GetSelectedCaption(), GetSelectedReadTime());
    if (m_env.waitCursor)
        m_env.waitCursor(false);
    changed();
}

bool CEventMemoryController::IsRunning() const
{
    // m_running covers the time from a successful start until the end notification is handled,
    // even after the task's own state has left Running.
    return m_running || m_task.GetState() == CBackgroundTask::Running;
}

bool CEventMemoryController::Read()
{
    // The checks run in this order: writable and idle, a plant device, the right, then the
    // connection. Each failure ends the command before the task is touched.
    if (!AreWritesEnabled())
        return false;
    CBaseTool* tool = m_device >= 0 && m_device < int(m_devices.size()) ? m_devices[size_t(m_device)].tool : nullptr;
    if (!tool) {
        ShowErrorMessage(IDS_NO_DEVICE);
        return false;
    }
    if (!m_env.checkRight || !m_env.checkRight(RIGHT_EVENT_MEMORY_READ))
        return false;
    if (!m_env.ensureConnected || !m_env.ensureConnected())
        return false;
    EventMemoryReadJob job;
    job.store = &m_store;
    job.tool = tool;
    job.com = m_env.com;
    job.readUser = m_env.userName ? m_env.userName() : QString();
    m_task.Reset();
    // Without a communication manager the task is not started; a start returning 0 counts as a
    // failure.
    if (!m_env.com || StartReadEventMemoryTask(&m_task, job) == 0) {
        ShowErrorMessage(IDS_READ_FAILED);
        return false;
    }
    // From here until TASK_FINISHED or TASK_STOPPED is handled, IsRunning is true and the
    // selection and commands are refused.
    m_running = true;
    changed();
    return true;
}

bool CEventMemoryController::Delete()
{
    if (!AreWritesEnabled())
        return false;
    if (!ShowMessageYesNo(IDS_CONFIRM_DELETE))
        return false;
    if (m_env.waitCursor)
        m_env.waitCursor(true);
    // The store is saved even when nothing was deleted.
    const bool deleted = m_store.DeleteEvents(GetSelectedCaption(), GetSelectedReadTime()) != 0;
    m_store.Save();
    if (m_env.waitCursor)
        m_env.waitCursor(false);
    fillDates();
    // A read may have disappeared from the rebuilt list, so the selection goes back to the first
    // item.
    m_date = m_dates.empty() ? -1 : 0;
    FillGrid();
    return deleted;
}

bool CEventMemoryController::Print()
{
    if (IsRunning())
        return false;
    if (!m_env.checkRight || !m_env.checkRight(RIGHT_EVENT_MEMORY_PRINT))
        return false;
    CEventMemoryPrintView view(m_grid.rows.ToVector());
    return m_env.print ? m_env.print(view) : view.PrintDirect();
}

void CEventMemoryController::setPolling(bool on)
{
    const CAppSettings* s = settings();
    if (!s || !m_env.plant || !m_env.com)
        return;
    // Each kind of polling is switched only when its communication setting equals 2; both use the
    // communication manager's request list.
    if (s->GetCommVisual() == 2)
        m_env.plant->SetVisualizationPolling(on, m_env.com->GetRequestList());
    if (s->GetCommRMC() == 2)
        m_env.plant->SetRemoteControlPolling(on, m_env.com->GetRequestList());
}

void CEventMemoryController::handleMessage(const PostedMessage& m)
{
    if (m.message != WM_TASKNOTIFY)
        return;
    if (m_env.connectionChanged)
        m_env.connectionChanged();
    // wParam carries the notification kind; for TASK_ERROR, lParam carries the driver's error
    // number shown in the message.
    switch (int(m.wParam)) {
    case TASK_STARTED:
        // The flag keeps a second start notification from turning the cursor on twice.
        if (m_env.waitCursor && !m_waitCursor) {
            m_waitCursor = true;
            m_env.waitCursor(true);
        }
        setPolling(false);
        break;
    case TASK_FINISHED:
    case TASK_STOPPED: {
        setPolling(true);
        m_store.Save();
        m_running = false;
        // The store's error is taken before the lists are refilled, and shown only after the wait
        // cursor is off.
        const QString error = m_store.TakeError();
        fillDates();
        // Index 1 is taken when the list has two items or more; for example, 3 items give 1, 1
        // item gives 0 and none gives -1.
        m_date = m_dates.size() > 1 ? 1 : (m_dates.empty() ? -1 : 0);
        FillGrid();
        if (m_waitCursor && m_env.waitCursor) {
            m_waitCursor = false;
            m_env.waitCursor(false);
        }
        // The events that could not be stored: one message for the whole read.
        if (!error.isEmpty())
            MessageService::instance().messageBox(error, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    case TASK_ERROR:
        MessageService::instance().messageBox(
            FormatTextArgs(LoadResString(IDS_DRIVER_ERROR), {QString::number(m.lParam)}),
            QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION, IDS_DRIVER_ERROR);
        break;
    default:
        break;
    }
    // Every task notification ends here, so the view updates its buttons for the new running
    // state.
    changed();
}

} // namespace nb
