#pragma once

namespace nb {

// Puts this library's copies of the message-box, help and link seams on Qt when the process
// runs a QApplication (the main program); elsewhere (tools, headless tests) they stay headless.
// A driver with dialogs names it as its definition's user-interface set-up.
void SetUpDriverUserInterface();

} // namespace nb
