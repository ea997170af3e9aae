#pragma once

namespace nb {

class CNorviApp;

// The program's main window for the application object: the CMainFrame with the application's
// rights and settings, every service installed into it. The program and its end-to-end tests
// make their frame this one way.
void UseProgramFrame(CNorviApp& app);

} // namespace nb
