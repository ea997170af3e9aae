#include "doc/MessageListView.h"

#include "MessageListDialog.h"
#include "MessageService.h"
#include "readers/MessageList.h"

namespace nb {

int ShowDialog(const CMessageList& messages, int flags, const QString& title, QWidget* parent)
{
    CMessageListDialog dialog(messages.GetEntryTexts(), flags, title,
                              [&messages](const QString& path) { messages.SaveAsText(path); }, parent);
    // The dialog ends with the button's own answer (IDOK, IDYES, IDNO); Escape and the close
    // box reject it.
    const int result = dialog.exec();
    return result == QDialog::Rejected ? IDCANCEL : result;
}

} // namespace nb
