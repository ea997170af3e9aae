// The alarm administration (32808) and the current-alarms dialog (32806, and the pages' requests
// with their group mask) from the main window.
#include "ServiceCommands.h"

#include "alarms/AlarmDialog.h"
#include "alarms/CurrentAlarmsDialog.h"
#include "app/NorviApp.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "users/UserRights.h"

NB_SERVICE_COMMANDS(Alarms)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviApp* app = &context.app;
    frame->SetCommandHandler(nb::cmd::ID_ALARMS_ADMIN, [frame, app] {
        nb::CAlarmDialogController::Environment env;
        env.checkRight = [app](unsigned right) {
            nb::CUserRights* rights = app->GetUserRights();
            return rights && rights->CheckRight(quint16(right)) != 0;
        };
        env.userName = [app] {
            nb::CUserRights* rights = app->GetUserRights();
            return rights ? rights->GetUserName() : QString();
        };
        nb::CAlarmDialog dialog(env, frame);
        dialog.DoModal();
    });
    frame->SetAlarmsHandler([frame, app](unsigned mask) {
        nb::CCurrentAlarmsDialog dialog(frame->GetAlarmManager(), mask, app->GetAppSettings(), frame);
        dialog.DoModal();
    });
}
