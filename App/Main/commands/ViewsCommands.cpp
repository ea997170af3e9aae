// The main window's views: the visualization view and the sensor view, made by the frame for
// the page it shows.
#include "ServiceCommands.h"

#include "AppSettings.h"
#include "MessageTarget.h"
#include "SensorView.h"
#include "VisualView.h"
#include "WinPath.h"
#include "app/NorviApp.h"
#include "doc/NorviDoc.h"
#include "frame/FrameView.h"
#include "frame/MainFrame.h"

namespace nb {

namespace {

// A view of the views library as the frame drives it.
template <typename View>
class FrameView : public View, public CFrameView {
public:
    FrameView(const VisualViewContext& context, QWidget* parent) : View(context, parent) {}
    void OnInitialUpdate() override { View::OnInitialUpdate(); }
    void OnUpdate(int hint, CBaseView* page) override { View::OnUpdate(hint, page); }
};

VisualViewContext MakeContext(CMainFrame* frame, CNorviDoc* doc, CNorviApp* app)
{
    VisualViewContext context;
    const MessageTargetRef target = frame->GetMessageTarget().ref();
    context.post = [target](unsigned message, intptr_t wParam) { MessageTarget::post(target, message, wParam, 0); };
    context.alarms = frame->GetAlarmManager();
    context.plant = [doc]() -> CBasePlant* { return doc->IsOpen() ? doc->GetPlant() : nullptr; };
    context.pictureFolder = [doc] { return WinPath::directoryOf(doc->GetPathName()); };
    if (const CAppSettings* settings = app->GetAppSettings())
        context.logoFile = settings->GetRegString(QStringLiteral("LogoBitmapFile"));
    context.programFolder = CConfig::GetModuleDirectory();
    return context;
}

} // namespace

} // namespace nb

NB_SERVICE_COMMANDS(Views)
{
    nb::CMainFrame* frame = &context.frame;
    nb::CNorviDoc* doc = &context.document;
    nb::CNorviApp* app = &context.app;
    frame->SetViewFactory([frame, doc, app](int viewClass, nb::CNorviDoc&, QWidget* parent) -> QWidget* {
        const nb::VisualViewContext viewContext = nb::MakeContext(frame, doc, app);
        if (viewClass == nb::CFrameView::VIEW_SENSOR)
            return new nb::FrameView<nb::CSensorView>(viewContext, parent);
        return new nb::FrameView<nb::CVisualView>(viewContext, parent);
    });
}
