#include "doc/MessageListView.h"

#include "MessageListDialog.h"
#include "readers/MessageList.h"

namespace nb {

int ShowDialog(const CMessageList& messages, int flags, const QString& title, QWidget* parent)
{
    CMessageListDialog dialog(messages.GetEntryTexts(), flags, title,
                              [&messages](const QString& path) { messages.SaveAsText(path); }, parent);
    return dialog.DoModal();
}

} // namespace nb
