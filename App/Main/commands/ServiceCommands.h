#pragma once
// Where the services and views join the main window: each service has one file in this folder
// that registers an installer; the program (and its end-to-end tests) call InstallServiceCommands
// once the frame exists, so the shell never links a service and no service knows the others.

namespace nb {

class CMainFrame;
class CNorviApp;
class CNorviDoc;

struct ServiceContext {
    CNorviApp& app;
    CNorviDoc& document;
    CMainFrame& frame;
};

using ServiceInstaller = void (*)(ServiceContext& context);

// A static object of this type in a file of this folder adds an installer; installers run in the
// order of their names.
struct ServiceRegistration {
    ServiceRegistration(const char* name, ServiceInstaller installer);
};

// Runs every registered installer for the frame (command handlers, the view factory, editors).
void InstallServiceCommands(ServiceContext& context);

} // namespace nb

// NB_SERVICE_COMMANDS(DataLogging) { context.frame.SetCommandHandler(...); }
#define NB_SERVICE_COMMANDS(name)                                                     \
    static void nbInstall##name(nb::ServiceContext& context);                          \
    static const nb::ServiceRegistration nbRegistration##name(#name, &nbInstall##name); \
    static void nbInstall##name([[maybe_unused]] nb::ServiceContext& context)
