// The remote-control dialog on the open plant, joined to the frame's control-word notify list.
#include "ServiceCommands.h"

#include "doc/NorviDoc.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "remote/RemoteControlDialog.h"

NB_SERVICE_COMMANDS(RemoteControl)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    frame->SetCommandHandler(nb::cmd::ID_REMOTE_CONTROL, [frame, doc] {
        if (!doc->IsOpen())
            return;
        nb::CRemoteControlDialog dialog(doc->GetPlant(), &frame->GetControlWordNotifyList(), frame);
        dialog.DoModal();
    });
}
