// The parametrization and standard-values dialogs on the open plant through the frame's
// communication manager; their own rights are checked as the frame checks its commands, file
// errors are reported with the program's exception box.
#include "ServiceCommands.h"

#include "app/ExceptionReport.h"
#include "app/NorviApp.h"
#include "doc/NorviDoc.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "navbar/ViewNavigator.h"
#include "parametrization/DeviceServiceEnvironment.h"
#include "parametrization/ParameterDialog.h"
#include "stdvalues/StandardValues.h"
#include "users/UserRights.h"

#include <QGuiApplication>

namespace nb {

// Shared with the standard-values command: the program's side of the two dialogs.
DeviceServiceEnvironment MakeDeviceServiceEnvironment(CNorviApp* app, CNorviDoc* doc, CMainFrame* frame)
{
    DeviceServiceEnvironment env;
    env.plant = doc->GetPlant();
    env.com = frame->GetComManager();
    env.checkRight = [app](unsigned right) {
        CUserRights* rights = app->GetUserRights();
        return rights && rights->CheckRight(quint16(right)) != 0;
    };
    env.ensureConnected = [frame] { return frame->EnsureConnected(true) != 0; };
    env.connectionChanged = [frame] {
        if (CViewNavigator* navigator = frame->GetViewNavigator())
            navigator->UpdateConnectionState();
    };
    env.waitCursor = [](bool on) {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    return env;
}

} // namespace nb

NB_SERVICE_COMMANDS(Parametrization)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    nb::CNorviApp* app = &context.app;
    frame->SetCommandHandler(nb::cmd::ID_PARAMETERS, [frame, doc, app] {
        if (!doc->IsOpen())
            return;
        const nb::ScopedStdValuesReporter reporter(&nb::ReportException);
        nb::CParameterDialog dialog(nb::MakeDeviceServiceEnvironment(app, doc, frame), frame);
        dialog.DoModal();
    });
}
