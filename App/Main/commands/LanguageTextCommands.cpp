// The language-text transfer on the open plant through the frame's communication manager; the
// dialog's own rights (transfer, print) are checked as the frame checks its commands.
#include "ServiceCommands.h"

#include "app/NorviApp.h"
#include "doc/NorviDoc.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "langtexts/LanguageDlg.h"
#include "navbar/ViewNavigator.h"
#include "users/UserRights.h"

NB_SERVICE_COMMANDS(LanguageText)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    nb::CNorviApp* app = &context.app;
    frame->SetCommandHandler(nb::cmd::ID_LANGUAGE_TEXTS, [frame, doc, app] {
        if (!doc->IsOpen())
            return;
        nb::CLanguageController::Hooks hooks;
        hooks.checkRight = [app](int right) {
            nb::CUserRights* rights = app->GetUserRights();
            return rights && rights->CheckRight(quint16(right)) != 0;
        };
        hooks.connectionChanged = [frame] {
            if (nb::CViewNavigator* navigator = frame->GetViewNavigator())
                navigator->UpdateConnectionState();
        };
        nb::CLanguageDlg dialog(doc->GetPlant(), frame->GetComManager(), std::move(hooks), frame);
        dialog.DoModal();
    });
}
