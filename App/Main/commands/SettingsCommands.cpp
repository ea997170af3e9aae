// The plant settings (on the open plant file, with the frame's driver and requests) and the
// system settings (registry).
#include "ServiceCommands.h"

#include "app/NorviApp.h"
#include "doc/NorviDoc.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "settings/SettingsSheets.h"

NB_SERVICE_COMMANDS(Settings)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    nb::CNorviApp* app = &context.app;
    frame->SetCommandHandler(nb::cmd::ID_PLANT_SETTINGS, [frame, doc, app] {
        nb::CAppSettings* settings = app->GetAppSettings();
        if (!settings || !doc->IsOpen())
            return;
        nb::CCfgSettingsSheet sheet(*settings, frame->GetComManager(), doc->GetPlant(), frame);
        sheet.DoModal();
        frame->UpdateConnectionBitmap();
    });
    frame->SetCommandHandler(nb::cmd::ID_SYSTEM_SETTINGS, [frame, app] {
        nb::CAppSettings* settings = app->GetAppSettings();
        if (!settings)
            return;
        nb::CSystemSettingsSheet sheet(*settings, frame);
        sheet.DoModal();
    });
}
