/*
 * Holds the standard-values dialog's work. LoadFile fills the held tree from a file and lists its
 * devices as sources. SelectSource fills the rows from one of them and picks the plant device with
 * the same device number as the target. StartTransfer runs a CStdValuesTransfer on the dialog's
 * task. The worker's questions pass through m_question under m_questionMutex: Ask stores a
 * question and posts WM_TRANSFER_QUESTION, handleMessage answers it on the user-interface thread,
 * and the condition variable wakes the waiting task.
 */
#include "stdvalues/StdValuesController.h"

#include "AppSettings.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "common/DeviceChoices.h"
#include "parametrization/ParameterPrintView.h"
#include "stdvalues/StdValuesTransfer.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace nb {

CStdValuesController::CStdValuesController(DeviceServiceEnvironment environment)
    : CValueListController(std::move(environment), IDC_TRANSFER_ALL)
{
}

CStdValuesController::~CStdValuesController()
{
    {
        // A question still waiting is answered with Cancel, so the task can end.
        std::lock_guard lock(m_questionMutex);
        // m_closing is set under the mutex so that Ask, which checks it under the same mutex,
        // either sees it before storing a question or is woken by the notify below.
        m_closing = true;
    }
    // The notify comes after the lock is released. A waiting Ask finds no answer and returns
    // IDCANCEL.
    m_questionAnswered.notify_all();
    // The task waits on this object's question and writes values of the held tree: it ends first.
    GetTask().Stop(true);
}

void CStdValuesController::ListDevices(const CBasePlant* plant, std::vector<CBaseTool*>& tools, QStringList& names)
{
    // Tools and names come from the same CDeviceChoices, so an index into the names combo also
    // picks the matching tool.
    const CDeviceChoices choices(plant);
    tools = choices.Tools();
    names = choices.Names();
}

void CStdValuesController::Initialize()
{
    ListDevices(m_env.plant, m_targets, m_targetNames);
    // The first plant device becomes the target, or none if the plant lists no devices. Sources
    // stay empty until a file is loaded.
    m_target = m_targets.empty() ? -1 : 0;
    UpdateControls(0);
}

CBaseTool* CStdValuesController::GetSource() const
{
    // A -1 or stale index gives nullptr, so every caller treats "no source" the same way.
    return m_source >= 0 && size_t(m_source) < m_sources.size() ? m_sources[size_t(m_source)] : nullptr;
}

CBaseTool* CStdValuesController::GetTarget() const
{
    return m_target >= 0 && size_t(m_target) < m_targets.size() ? m_targets[size_t(m_target)] : nullptr;
}

bool CStdValuesController::IsEnabled(unsigned controlId) const
{
    const bool running = IsRunning();
    // Edit and the transfers need both devices even though Edit changes only the held tree. Print
    // needs only a source, and Save needs a successfully loaded plant.
    const bool usable = GetSource() && GetTarget() && !running;
    switch (controlId) {
    case IDC_TRANSFER_MARKED:
    case IDC_TRANSFER_ALL:
    case IDC_EDIT:
        return usable;
    case IDC_PRINT:
        return GetSource() && !running;
    case IDC_STOP:
        return running;
    case IDC_LOAD:
    case IDC_CLOSE:
    case IDC_SOURCE:
    case IDC_TARGET:
    case IDC_VALUES:
        return !running;
    case IDC_SAVE:
        return !running && m_holder.GetPlant();
    case IDC_ALL_DEVICES:
        return false;
    default:
        return true;
    }
}

bool CStdValuesController::Load()
{
    // A running task, a missing right or a missing chooser all stop the load before any chooser
    // opens. An empty path means the chooser was cancelled.
    if (IsRunning() || !m_env.CheckRight(RIGHT_LOAD) || !m_env.askOpenFile)
        return false;
    const CAppSettings* settings = m_env.Settings();
    const QString path = m_env.askOpenFile(settings ? settings->GetStdValuesPath() : QString());
    if (path.isEmpty())
        return false;
    return LoadFile(path);
}

bool CStdValuesController::LoadFile(const QString& path)
{
    if (IsRunning())
        return false;
    // All state is cleared before loading, so a failed load leaves no source, no rows and no file
    // name.
    m_sources.clear();
    m_sourceNames.clear();
    m_source = -1;
    m_rows.ResetContent();
    MarkedValues(false);
    m_fileName.clear();
    // The rows and lists above name values of the tree the load replaces.
    Changed(-1);
    bool loaded = false;
    {
        ServiceWaitCursor wait(m_env);
        // The holder reports success as nonzero. The wait cursor lasts only for the load.
        loaded = m_holder.Load(path) != 0;
    }
    if (loaded) {
        ListDevices(m_holder.GetPlant(), m_sources, m_sourceNames);
        m_fileName = path;
    }
    // With devices present, the first one becomes the source, which also fills the rows and picks
    // the target.
    if (!m_sources.empty())
        SelectSource(0);
    else
        UpdateControls(0);
    return loaded;
}

void CStdValuesController::SelectSource(int index)
{
    if (IsRunning())
        return;
    m_source = index >= 0 && size_t(index) < m_sources.size() ? index : -1;
    CBaseTool* source = GetSource();
    m_rows.Fill(source);
    // OnTaskItem searches from m_lastRow + 1, so the search position must restart with new rows.
    m_lastRow = -1;
    m_scrolledRow = -1;
    // The plant's device with the same device number becomes the target.
    if (source) {
        for (size_t i = 0; i < m_targets.size(); ++i) {
            if (m_targets[i]->GetDeviceNr() == source->GetDeviceNr()) {
                m_target = int(i);
                break;
            }
        }
    }
    UpdateControls(0);
}

void CStdValuesController::SelectTarget(int index)
{
    if (IsRunning())
        return;
    m_target = index >= 0 && size_t(index) < m_targets.size() ? index : -1;
    UpdateControls(0);
}

bool CStdValuesController::Edit()
{
    if (!IsEnabled(IDC_EDIT) || !m_env.CheckRight(RIGHT_EDIT))
        return false;
    // Only the first selected row is edited.
    const int row = m_rows.FirstSelected();
    CBaseValue* value = m_rows.ValueAt(row);
    if (!value || !m_env.Edit(*value))
        return false;
    // Only the held tree changes; no device is touched.
    value->SetValid(1);
    Changed(row);
    return true;
}

bool CStdValuesController::TransferAll()
{
    return StartTransfer(true);
}

bool CStdValuesController::TransferMarked()
{
    return StartTransfer(false);
}

bool CStdValuesController::StartTransfer(bool all)
{
    CBaseTool* source = GetSource();
    CBaseTool* target = GetTarget();
    if (!source || !target || IsRunning())
        return false;
    if (!m_env.CheckRight(RIGHT_TRANSFER) || !m_env.EnsureConnected())
        return false;
    // All takes every parameter of the source device; otherwise only the marked values are taken.
    const CBaseNodeEnum* values = all ? &source->GetParameters() : MarkedValues(false);
    return StartTask([&](CBackgroundTask& task) {
        if (!m_env.Access())
            return 0;
        // The thread's lambda holds the shared pointer, so the job lives until Run returns. The
        // job's questions come back through Ask.
        auto job = std::make_shared<CStdValuesTransfer>(
            m_env.Access(), &task, target, values,
            [this](const QString& text, unsigned type, unsigned helpContext) { return Ask(text, type, helpContext); });
        return task.Start(
            [job](void*) -> unsigned {
                job->Run();
                return 0;
            },
            nullptr, THREAD_PRIORITY_NORMAL);
    });
}

bool CStdValuesController::AllDevices()
{
    // The right is checked for its side effect only; the button never does any work.
    m_env.CheckRight(RIGHT_TRANSFER);
    return false;
}

bool CStdValuesController::Save()
{
    // IsEnabled makes a loaded plant a precondition for saving.
    if (!IsEnabled(IDC_SAVE) || !m_env.CheckRight(RIGHT_SAVE) || !m_env.askSaveFile)
        return false;
    const CAppSettings* settings = m_env.Settings();
    const QString path = m_env.askSaveFile(settings ? settings->GetStdValuesPath() : QString());
    if (path.isEmpty())
        return false;
    ServiceWaitCursor wait(m_env);
    return m_holder.Save(path) != 0;
}

bool CStdValuesController::Print()
{
    CBaseTool* source = GetSource();
    if (!source || IsRunning() || !m_env.CheckRight(RIGHT_PRINT))
        return false;
    // The printout names the selected source device and the file's name without its folder.
    CParameterPrintView view(source, m_sourceNames.value(m_source), QFileInfo(m_fileName).fileName());
    return m_env.Print(view);
}

int CStdValuesController::Ask(const QString& text, unsigned type, unsigned helpContext)
{
    std::unique_lock lock(m_questionMutex);
    if (m_closing)
        return IDCANCEL;
    m_question = Question{text, type, helpContext, std::nullopt};
    // The lock is released before posting so the user-interface thread can take it in
    // AnswerQuestion.
    lock.unlock();
    // If posting fails, no one will answer; the question is dropped and Cancel is returned.
    if (!post(WM_TRANSFER_QUESTION)) {
        lock.lock();
        m_question.reset();
        return IDCANCEL;
    }
    lock.lock();
    // The predicate guards against spurious wakeups and also ends the wait when the controller is
    // closing.
    m_questionAnswered.wait(lock, [this] { return m_closing || (m_question && m_question->answer); });
    const int answer = m_question && m_question->answer ? *m_question->answer : IDCANCEL;
    // Resetting the question makes a later, stale AnswerQuestion return early.
    m_question.reset();
    return answer;
}

void CStdValuesController::AnswerQuestion()
{
    Question question;
    {
        std::lock_guard lock(m_questionMutex);
        // With no question, or one already answered, a duplicate posted message does nothing.
        if (!m_question || m_question->answer)
            return;
        question = *m_question;
    }
    // The message box runs without the lock, so the destructor can still set m_closing while the
    // box is open.
    const int answer = MessageService::instance().messageBox(question.text, QCoreApplication::applicationName(),
                                                             question.type, question.helpContext);
    {
        std::lock_guard lock(m_questionMutex);
        // The question may have been dropped by a closing Ask while the box was open.
        if (m_question)
            m_question->answer = answer;
    }
    m_questionAnswered.notify_all();
}

void CStdValuesController::handleMessage(const PostedMessage& m)
{
    if (m.message == WM_TRANSFER_QUESTION)
        AnswerQuestion();
    else
        CValueListController::handleMessage(m);
}

void CStdValuesController::OnTaskItem(intptr_t code, intptr_t item)
{
    // TASK_ERROR: the task has asked already.
    if (code != TASK_ITEMDONE)
        return;
    // Values arrive in list order, so the search starts after the last row found. Example: with
    // m_lastRow 3, the search starts at row 4.
    const int row = m_rows.Find(reinterpret_cast<const CBaseValue*>(item), m_lastRow + 1);
    if (row < 0)
        return;
    if (m_lastRow != -1) {
        // The previous row is deselected and repainted, so only the value being transferred is
        // highlighted.
        m_rows.SetSelected(m_lastRow, false);
        Changed(m_lastRow);
    }
    m_rows.SetSelected(row, true);
    m_lastRow = row;
    m_scrolledRow = row;
    Changed(row);
}

} // namespace nb
