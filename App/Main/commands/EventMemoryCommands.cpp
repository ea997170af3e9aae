// The event memory (32803, F11) from the main window: the dialog on the open plant, reading
// through the frame's communication manager.
#include "ServiceCommands.h"

#include "doc/NorviDoc.h"
#include "eventmemory/EventMemoryDialog.h"
#include "app/NorviApp.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "users/UserRights.h"

NB_SERVICE_COMMANDS(EventMemory)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    nb::CNorviApp* app = &context.app;
    frame->SetCommandHandler(nb::cmd::ID_EVENT_MEMORY, [frame, doc, app] {
        nb::CEventMemoryController::Environment env;
        env.plant = doc->IsOpen() ? doc->GetPlant() : nullptr;
        env.com = frame->GetComManager();
        env.settings = app->GetAppSettings();
        env.checkRight = [app](unsigned right) {
            nb::CUserRights* rights = app->GetUserRights();
            return rights && rights->CheckRight(quint16(right)) != 0;
        };
        env.ensureConnected = [frame] { return frame->EnsureConnected(true) != 0; };
        env.connectionChanged = [frame] { frame->UpdateConnectionBitmap(); };
        env.userName = [app] {
            nb::CUserRights* rights = app->GetUserRights();
            return rights ? rights->GetUserName() : QString();
        };
        nb::CEventMemoryDialog dialog(env, frame);
        dialog.DoModal();
    });
}
