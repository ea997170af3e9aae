#include "ProgramFrame.h"

#include "ServiceCommands.h"

#include "app/NorviApp.h"
#include "frame/MainFrame.h"

namespace nb {

void UseProgramFrame(CNorviApp& app)
{
    app.SetFrameFactory([&app](CNorviDoc& document) {
        auto* frame = new CMainFrame(document, app.GetUserRights(), app.GetAppSettings());
        ServiceContext context{app, document, *frame};
        InstallServiceCommands(context);
        return CNorviApp::FrameParts{frame, frame, frame};
    });
}

} // namespace nb
