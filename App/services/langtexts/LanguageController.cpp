/*
 * Holds the language dialog's state and logic without its widgets: the plant's devices and the one
 * selected, the loaded texts with a list line and a text number for each entry, the range, and the
 * background transfer. StartTransfer checks the right, the dialog's data, the enables and the
 * range before it starts the task. The task's notifications come back through the message target
 * to OnTaskNotify. That method tracks m_running, withdraws and re-registers cyclic polling,
 * reports the outcome and moves the selected row forward. Every change of state ends in update,
 * which forwards to the dialog's hook.
 */
#include "langtexts/LanguageController.h"

#include "AppSettings.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "com/ComManager.h"
#include "common/DeviceChoices.h"
#include "common/ServiceMessages.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ModelSettings.h"

#include <QFileInfo>

namespace nb {

CLanguageController::CLanguageController(CBasePlant* plant, CComManager* manager, Hooks hooks)
    : m_plant(plant), m_manager(manager), m_hooks(std::move(hooks))
{
    // Only WM_TASKNOTIFY is handled; wParam carries the task code and lParam its value.
    m_target.setHandler([this](const PostedMessage& m) {
        if (m.message == WM_TASKNOTIFY)
            OnTaskNotify(m.wParam, m.lParam);
    });
    const CDeviceChoices choices(m_plant);
    m_devices = choices.Tools();
    m_deviceNames = choices.Names();
    // The first device is selected at the start, or none (-1) when the plant has no devices.
    m_selected = m_devices.empty() ? -1 : 0;
}

CLanguageController::~CLanguageController()
{
    m_task.Stop(true);
}

void CLanguageController::SelectDevice(int index)
{
    // Any index out of range, including the -1 of an empty combo box, clears the selection, so
    // GetDevice returns null and the transfer stays disabled.
    m_selected = index >= 0 && index < int(m_devices.size()) ? index : -1;
    update(0);
}

CBaseTool* CLanguageController::GetDevice() const
{
    return m_selected >= 0 ? m_devices[size_t(m_selected)] : nullptr;
}

bool CLanguageController::LoadFile(const QString& path)
{
    m_path = path;
    // The old lines are cleared before loading, so the previous file's lines never survive a new
    // load.
    m_lines.clear();
    m_lineData.clear();
    const bool loaded = m_texts.LoadFile(path);
    for (const CLanguageText& entry : m_texts.Entries()) {
        m_lines.append(CLanguageTextList::ListLine(entry));
        // m_lineData[i] holds the text number of list row i; TASK_ITEMDONE searches it for the
        // number it receives.
        m_lineData.push_back(intptr_t(entry.number));
    }
    // The progress search starts again from the top for the new list.
    m_lastRow = -1;
    update(0);
    return loaded;
}

QString CLanguageController::GetFileName() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).fileName();
}

void CLanguageController::SetRangeMode(int mode)
{
    // Any nonzero mode means a range; the all-texts mode also sets the stored range to 0..0.
    m_rangeMode = mode ? 1 : 0;
    if (m_rangeMode == 0) {
        m_from = 0;
        m_to = 0;
    }
    update(0);
}

CLanguageController::Enables CLanguageController::GetEnables() const
{
    const bool running = IsRunning();
    const bool loaded = !m_texts.IsEmpty();
    Enables e;
    // A transfer needs a selected device, no running task, loaded texts and a connected manager.
    e.transfer = GetDevice() && !running && loaded && m_manager && m_manager->IsConnected() != 0;
    e.load = !running;
    e.device = !running;
    e.range = loaded;
    e.print = loaded && !running;
    e.stop = running;
    return e;
}

CLanguageController::StartResult CLanguageController::StartTransfer(const std::function<bool()>& takeData)
{
    // A user without the right is asked to log in before any input is looked at.
    if (m_hooks.checkRight && !m_hooks.checkRight(RIGHT_TRANSFER))
        return StartResult::NoRight;
    // A false return from takeData means the dialog refused its input, so nothing starts.
    if (takeData && !takeData())
        return StartResult::RangeRefused;
    if (!GetEnables().transfer)
        return StartResult::NotReady;
    int from = 0;
    int to = -1;
    // The range is checked only in range mode: 10..5 or 0..60001 is refused, while 0..60000
    // passes.
    if (m_rangeMode != 0) {
        // A crossed range would send nothing and still report success.
        if (m_from < 0 || m_to > kMaxNumber || m_from > m_to)
            return StartResult::RangeRefused;
        from = m_from;
        to = m_to;
    }
    // If the start fails, m_running stays false and the controls are refreshed without moving the
    // focus.
    if (!m_texts.StartTransfer(&m_task, m_manager, GetDevice()->GetDeviceNr(), from, to)) {
        ShowExclamation(IDS_TRANSFER_NOT_STARTED);
        update(0);
        return StartResult::NotStarted;
    }
    // m_running is set at once so IsRunning holds even before the task reports TASK_STARTED; the
    // focus moves to Stop.
    m_running = true;
    update(IDC_STOP);
    return StartResult::Started;
}

void CLanguageController::Stop()
{
    // This only asks the task to stop; the end comes back later as TASK_STOPPED.
    if (IsRunning())
        m_task.Stop(false);
}

bool CLanguageController::MayPrint()
{
    if (!GetEnables().print)
        return false;
    // The right is checked only once printing is enabled, so a disabled print never asks for a
    // login.
    return !m_hooks.checkRight || m_hooks.checkRight(RIGHT_PRINT);
}

void CLanguageController::pausePolling(intptr_t code)
{
    const CAppSettings* settings = CModelSettings::Installed();
    // Without settings, plant or manager there is no polling to change.
    if (!settings || !m_plant || !m_manager)
        return;
    // Started: withdraw the cyclic requests that a transfer pauses; any end: register them again,
    // withdrawn first so that none is ever served twice a round.
    const bool on = code != TASK_STARTED;
    CRequestList& requests = m_manager->GetRequestList();
    // Only the polling kinds whose setting is 2 are touched.
    if (settings->GetCommVisual() == 2) {
        m_plant->SetVisualizationPolling(false, requests);
        if (on)
            m_plant->SetVisualizationPolling(true, requests);
    }
    if (settings->GetCommRMC() == 2) {
        m_plant->SetRemoteControlPolling(false, requests);
        if (on)
            m_plant->SetRemoteControlPolling(true, requests);
    }
}

void CLanguageController::OnTaskNotify(intptr_t code, intptr_t lParam)
{
    // The connection hook runs for every notification, before the code is looked at.
    if (m_hooks.connectionChanged)
        m_hooks.connectionChanged();
    switch (code) {
    case TASK_STARTED:
        m_running = true;
        pausePolling(code);
        // A new transfer matches its progress from the first row again.
        m_lastRow = -1;
        update(0);
        break;
    case TASK_ERROR:
        m_running = false;
        pausePolling(code);
        // The error text is filled in with lParam as a number.
        ShowExclamation(FormatTextArgs(LoadResString(IDS_TRANSFER_ERROR), {QString::number(qint64(lParam))}),
                        IDS_TRANSFER_ERROR);
        // Each end message moves the focus back to the Transfer button.
        update(IDC_TRANSFER);
        break;
    case TASK_FINISHED:
    case TASK_STOPPED:
        m_running = false;
        pausePolling(code);
        ShowExclamation(LoadResString(code == TASK_FINISHED ? IDS_TRANSFER_DONE : IDS_TRANSFER_STOPPED),
                        code == TASK_FINISHED ? IDS_TRANSFER_DONE : IDS_TRANSFER_STOPPED);
        update(IDC_TRANSFER);
        break;
    case TASK_ITEMDONE:
        // The search starts after the last matched row, so a repeated text number is matched in
        // list order. If lastRow is 2 and lParam matches row 4, lastRow becomes 4 and row 4 is
        // selected. A number not found leaves the selection as it is.
        for (int row = m_lastRow + 1; row < int(m_lineData.size()); ++row) {
            if (m_lineData[size_t(row)] == lParam) {
                m_lastRow = row;
                if (m_hooks.selectRow)
                    m_hooks.selectRow(row);
                break;
            }
        }
        break;
    default:
        break;
    }
}

void CLanguageController::update(unsigned focusId)
{
    // An empty hook makes update do nothing.
    if (m_hooks.update)
        m_hooks.update(focusId);
}

} // namespace nb
