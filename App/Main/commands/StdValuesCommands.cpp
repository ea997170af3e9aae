// The standard-values dialog on the open plant: files are loaded and saved with the program's
// exception box, transfers go through the frame's communication manager.
#include "ServiceCommands.h"

#include "app/ExceptionReport.h"
#include "doc/NorviDoc.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "parametrization/DeviceServiceEnvironment.h"
#include "stdvalues/StandardValues.h"
#include "stdvalues/StandardValuesDlg.h"

namespace nb {
class CNorviApp;
DeviceServiceEnvironment MakeDeviceServiceEnvironment(CNorviApp* app, CNorviDoc* doc, CMainFrame* frame);
} // namespace nb

NB_SERVICE_COMMANDS(StdValues)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    nb::CNorviApp* app = &context.app;
    frame->SetCommandHandler(nb::cmd::ID_STD_VALUES, [frame, doc, app] {
        if (!doc->IsOpen())
            return;
        const nb::ScopedStdValuesReporter reporter(&nb::ReportException);
        nb::CStandardValuesDlg dialog(nb::MakeDeviceServiceEnvironment(app, doc, frame), frame);
        dialog.DoModal();
    });
}
