// Main: starts the application object and runs its message loop.
#include "app/NorviApp.h"
#include "frame/MainFrame.h"

#include "ProcessInit.h"
#include "ServiceCommands.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    nb::initProcessLocale();

    nb::CNorviApp app;
    app.SetFrameFactory([&app](nb::CNorviDoc& document) {
        auto* frame = new nb::CMainFrame(document, app.GetUserRights(), app.GetAppSettings());
        nb::ServiceContext context{app, document, *frame};
        nb::InstallServiceCommands(context);
        return nb::CNorviApp::FrameParts{frame, frame, frame};
    });
    QObject::connect(&app, &nb::CNorviApp::quitRequested, &application, &QApplication::quit, Qt::QueuedConnection);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!app.InitInstance(arguments)) {
        app.ExitInstance();
        return 1;
    }
    // Closing the main window ends the program.
    application.setQuitOnLastWindowClosed(true);
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
