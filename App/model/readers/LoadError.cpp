#include "readers/LoadError.h"

#include "NBException.h"
#include "readers/LoadLimits.h"
#include "readers/MessageList.h"

namespace nb {

void ReportLoadError(CNBException& e, CMessageList* messages, const QString& file, int line)
{
    e.AddArgument(file);
    if (line >= 0)
        e.AddNumber(line);
    ReportLoadError(e, messages);
}

void ReportLoadError(CNBException& e, CMessageList* messages)
{
    constexpr int errorStringBase = 3000;
    constexpr int errorStringOffset = -100;
    if (!messages)
        return;
    // Past the limit one notice stands for the rest, and the rest costs no formatting.
    const int limit = LoadLimits::Current().messages;
    if (messages->GetCount() > limit)
        return;
    if (messages->GetCount() == limit) {
        CNBException notice(loadTooManyMessages, limit);
        notice.SetStringTable(errorStringBase, errorStringOffset);
        messages->AddEntry(CMessageList::typeError, 0, notice.GetMessageText());
        return;
    }
    e.SetStringTable(errorStringBase, errorStringOffset);
    messages->AddEntry(CMessageList::typeError, 0, e.GetMessageText());
}

} // namespace nb
