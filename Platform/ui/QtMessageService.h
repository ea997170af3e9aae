#pragma once
#include "MessageService.h"

namespace nb {

// Message boxes as Qt dialogs, shown on the GUI thread. A call from another thread is carried
// over to the GUI thread and waits for the answer there, as a Win32 box from a worker would.
// F1 in a box with a help context opens that topic of the program's help file through the help
// service; the box stays open.
class QtMessageService : public MessageService {
public:
    using MessageService::messageBox;
    int messageBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext) override;
    void beep(unsigned type) override;
};

} // namespace nb
