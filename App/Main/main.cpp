// Main: starts the application object and runs its message loop.
#include "app/NorviApp.h"

#include "ProcessInit.h"
#include "ProgramFrame.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    nb::initProcessLocale();

    nb::CNorviApp app;
    nb::UseProgramFrame(app);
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
