#pragma once

namespace nb {

// Puts this library's copies of the message-box, help and link seams on Qt when the process
// runs a QApplication (the main program); elsewhere (tools, headless tests) they stay headless.
// A driver with dialogs names it as its definition's user-interface set-up.
void SetUpDriverUserInterface();

// Tells the user that a settings dialog's values could not be stored: a plant value changed with
// no plant file open, or a write failed. The dialog stays open so nothing is lost unseen.
constexpr unsigned IDS_SETTINGS_NOT_SAVED = 16081;
void ShowSettingsNotSaved();

} // namespace nb
