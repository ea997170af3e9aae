/*
 * Drives the parametrization dialog's logic. Initialize gathers the plant's devices, and
 * SelectDevice refills the value rows for the chosen one. The button methods check the right and
 * the connection through the environment before acting. Reads run as a background task started
 * through the base class; OnTaskStarted, OnTaskItem and OnTaskEnded receive its notifications,
 * move to each reported row, count failures and report them once at the end. Edit, Save and Print
 * work directly on the selected device and row, and IsEnabled answers from the device and the
 * running state.
 */
#include "parametrization/ParameterController.h"

#include "AppSettings.h"
#include "FormatedString.h"
#include "ResourceSource.h"
#include "common/DeviceChoices.h"
#include "common/ServiceMessages.h"
#include "parametrization/ParameterPrintView.h"
#include "stdvalues/StandardValues.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"

namespace nb {

CParameterController::CParameterController(DeviceServiceEnvironment environment)
    : CValueListController(std::move(environment), IDC_READ_ALL)
{
}

void CParameterController::Initialize()
{
    const CDeviceChoices choices(m_env.plant);
    m_devices = choices.Tools();
    m_deviceNames = choices.Names();
    SelectDevice(m_devices.empty() ? -1 : 0);
}

CBaseTool* CParameterController::GetDevice() const
{
    // Any index outside the device list, including -1 for none, gives nullptr, so callers need
    // only a null check.
    return m_device >= 0 && size_t(m_device) < m_devices.size() ? m_devices[size_t(m_device)] : nullptr;
}

void CParameterController::SelectDevice(int index)
{
    // Ignored while a task runs, because the task's notifications look their values up in these
    // rows.
    if (IsRunning())
        return;
    // An index outside the list, e.g. 5 with three devices, becomes -1, and Fill then empties the
    // rows.
    m_device = index >= 0 && size_t(index) < m_devices.size() ? index : -1;
    m_rows.Fill(GetDevice());
    m_scrolledRow = -1;
    UpdateControls(0);
}

QString CParameterController::ValueText(const CBaseValue* value)
{
    if (!value)
        return QString();
    CFormatedString text;
    value->GetText(text, 1);
    return text.GetText();
}

bool CParameterController::IsEnabled(unsigned controlId) const
{
    const bool running = IsRunning();
    // The data buttons need a device and no running task. Stop is the only control enabled solely
    // while running, and ids not listed stay enabled.
    const bool usable = GetDevice() && !running;
    switch (controlId) {
    case IDC_CLOSE:
        return !running;
    case IDC_STOP:
        return running;
    case IDC_WRITE:
    case IDC_READ_ALL:
    case IDC_READ_MARKED:
    case IDC_EDIT:
    case IDC_SAVE:
    case IDC_PRINT:
        return usable;
    case IDC_DEVICE:
    case IDC_VALUES:
        return !running;
    default:
        return true;
    }
}

bool CParameterController::ReadAll()
{
    return StartRead(true);
}

bool CParameterController::ReadMarked()
{
    return StartRead(false);
}

bool CParameterController::StartRead(bool all)
{
    CBaseTool* device = GetDevice();
    if (!device || IsRunning())
        return false;
    if (!m_env.CheckRight(RIGHT_READ) || !m_env.EnsureConnected())
        return false;
    const CBaseNodeEnum* values = &device->GetParameters();
    // Reading all clears the marks first; reading the marked rows passes only the values
    // MarkedValues returns.
    if (all)
        m_rows.ClearSelection();
    else
        values = MarkedValues(true);
    // The read mode goes to the batch read as 1 for all and 0 for marked. The result is what
    // StartTask reports.
    return StartTask([&](CBackgroundTask& task) {
        return m_env.StartReadValuesTask(task, device, values, all ? 1 : 0);
    });
}

void CParameterController::OnTaskStarted()
{
    m_failures = 0;
}

void CParameterController::OnTaskEnded()
{
    if (m_failures > 0)
        ShowError(IDS_SOME_FAILED);
}

void CParameterController::OnTaskItem(intptr_t code, intptr_t item)
{
    const auto* value = reinterpret_cast<const CBaseValue*>(item);
    switch (code) {
    case TASK_ITEMUPDATE: {
        // Rows are searched from just after m_lastRow, so the search moves forward through the
        // rows as values finish.
        const int row = m_rows.Find(value, m_lastRow + 1);
        if (row < 0)
            break;
        m_rows.SetCurSel(row);
        m_scrolledRow = row;
        Changed(row);
        break;
    }
    case TASK_ITEMDONE: {
        const int row = m_rows.Find(value, m_lastRow + 1);
        if (row < 0)
            break;
        m_lastRow = row;
        m_scrolledRow = row;
        Changed(row);
        break;
    }
    // A failed value is counted, invalidated so its row shows no stale text, and marked so that a
    // later read of the marked rows includes it.
    case TASK_ITEMFAILED: {
        const int row = m_rows.Find(value, m_lastRow + 1);
        if (row < 0)
            break;
        ++m_failures;
        if (CBaseValue* failed = m_rows.ValueAt(row))
            failed->Invalidate();
        m_rows.SetSelected(row, true);
        m_scrolledRow = row;
        Changed(row);
        break;
    }
    case TASK_ERROR:
        // kSilentError, the answer for a stopped request, is not shown; any other error shows the
        // read-failed message.
        if (item != kSilentError)
            ShowError(IDS_READ_FAILED);
        break;
    default:
        break;
    }
}

bool CParameterController::Edit()
{
    if (IsRunning() || !GetDevice())
        return false;
    if (!m_env.CheckRight(RIGHT_EDIT) || !m_env.EnsureConnected())
        return false;
    const int row = m_rows.FirstSelected();
    CBaseValue* value = m_rows.ValueAt(row);
    if (!value)
        return false;
    // The list stays on the row edited, not on the row a read ended on.
    m_rows.SetCurSel(row);
    m_scrolledRow = row;
    CDeviceAccess* access = m_env.Access();

    m_env.WaitCursor(true);
    const int read = value->ReadValue(access);
    m_env.WaitCursor(false);
    Changed(row);
    m_env.ConnectionChanged();
    // A failed read ends the edit unless the value's flags contain kEditUnread; in that case the
    // entry dialog opens anyway.
    if (read != 0 && !(value->GetFlags() & kEditUnread)) {
        value->Invalidate();
        Changed(row);
        ShowExclamation(IDS_READ_FAILED);
        return false;
    }

    if (!m_env.Edit(*value))
        return false;
    // The operator confirmed this value: it is what goes to the device, whether it could be
    // read before or not (a value that is not valid would not be written at all).
    value->SetValid(1);

    m_env.WaitCursor(true);
    const int written = value->WriteValue(access, nullptr);
    // On a failed write the wait cursor is dropped for the message, then restored for the
    // read-back. If the value cannot be read back either, it is invalidated rather than left
    // showing the rejected entry.
    if (written != 0) {
        m_env.WaitCursor(false);
        ShowExclamation(IDS_WRITE_FAILED);
        // Show what the device holds now, or nothing when that cannot be read either.
        m_env.WaitCursor(true);
        if (value->ReadValue(access) != 0)
            value->Invalidate();
    }
    m_env.WaitCursor(false);
    m_env.ConnectionChanged();
    Changed(row);
    return written == 0;
}

bool CParameterController::Save()
{
    CBaseTool* device = GetDevice();
    // Saving needs an askSaveFile hook; CParameterDialog installs one when the environment has
    // none.
    if (!device || IsRunning() || !m_env.CheckRight(RIGHT_SAVE) || !m_env.askSaveFile)
        return false;
    const CAppSettings* settings = m_env.Settings();
    // The file question starts in the standard-values folder, or with an empty folder when there
    // are no settings.
    const QString path = m_env.askSaveFile(settings ? settings->GetStdValuesPath() : QString());
    if (path.isEmpty())
        return false;
    ServiceWaitCursor wait(m_env);
    CStandardValues holder;
    // The wait cursor object clears the cursor on every return. A nonzero SaveDevice result counts
    // as success.
    return holder.SaveDevice(path, device) != 0;
}

bool CParameterController::Print()
{
    CBaseTool* device = GetDevice();
    if (!device || IsRunning() || !m_env.CheckRight(RIGHT_PRINT))
        return false;
    // QStringList::value gives an empty caption when m_device is out of range.
    CParameterPrintView view(device, m_deviceNames.value(m_device));
    return m_env.Print(view);
}

void CParameterController::Write()
{
    ShowExclamation(IDS_NOT_IMPLEMENTED);
}

} // namespace nb
