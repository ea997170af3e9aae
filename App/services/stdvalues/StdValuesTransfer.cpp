/*
 * Implements the transfer loop, checking StopRequested before each value and once more at the end
 * to choose between the stopped and finished notices.
 */
#include "stdvalues/StdValuesTransfer.h"

#include "BackgroundTask.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "tree/BaseNodeEnum.h"
#include "values/BaseValue.h"

namespace nb {

CStdValuesTransfer::CStdValuesTransfer(CDeviceAccess* access, CBackgroundTask* task, CBaseTool* target,
                                       const CBaseNodeEnum* values, Ask ask)
    : m_access(access), m_task(task), m_target(target), m_values(values), m_ask(std::move(ask))
{
}

void CStdValuesTransfer::Run()
{
    const int count = m_values ? m_values->GetCount() : 0;
    bool ended = false;
    for (int i = 0; i < count && !ended && !m_task->StopRequested(); ++i) {
        CBaseNode* node = m_values->GetAt(i);
        // Entries that are not values are passed over without any notice.
        auto* value = node && node->IsKindOf(NB_RUNTIME_CLASS(CBaseValue)) ? static_cast<CBaseValue*>(node) : nullptr;
        if (!value)
            continue;
        // Example: a writable, readable value that is not valid is skipped, keeps result 0 and is
        // reported as done.
        const bool skip = !value->IsWritable() || (value->IsReadable() && !value->IsValid());
        int result = 0;
        if (!skip) {
            result = value->PrepareTransfer(m_access, m_target);
            if (result == 0)
                result = value->TransferTo(m_access, m_target);
        }
        if (result == 0) {
            m_task->NotifyItemDone(value);
            continue;
        }
        m_task->NotifyError(result, false);
        // After the last value the box offers only OK, and the answer cannot end anything.
        const bool last = i == count - 1;
        const unsigned questionId = last ? IDS_WRITE_ERROR : IDS_WRITE_ERROR_GO_ON;
        // The name and the code are inserted; the table's text is never a format.
        const QString text = FormatTextArgs(LoadResString(questionId), {value->GetName(), QString::number(result)});
        const unsigned type = (last ? MB_OK : MB_OKCANCEL) | MB_ICONEXCLAMATION;
        const int answer = m_ask ? m_ask(text, type, questionId) : IDCANCEL;
        // Without an ask callback the answer is IDCANCEL, which ends the run at the first failure
        // that is not on the last value.
        if (!last && answer != IDOK)
            ended = true;
    }
    // A run ended by the operator's Cancel reports finished, not stopped.
    if (m_task->StopRequested())
        m_task->NotifyStopped();
    else
        m_task->NotifyFinished();
}

} // namespace nb
