#pragma once
#include "MessageService.h"

namespace nb {

// Message boxes as Qt dialogs, shown on the GUI thread. A call from another thread is carried
// over to the GUI thread and waits for the answer there, as a Win32 box from a worker would.
class QtMessageService : public MessageService {
public:
    int messageBox(const QString& text, const QString& caption, unsigned type) override;
    void beep(unsigned type) override;
};

} // namespace nb
