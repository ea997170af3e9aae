#include "readers/LoadError.h"

#include "NBException.h"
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
    e.SetStringTable(errorStringBase, errorStringOffset);
    if (messages)
        messages->AddEntry(CMessageList::typeError, 0, e.GetMessageText());
}

} // namespace nb
