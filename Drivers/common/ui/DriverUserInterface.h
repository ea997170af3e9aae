#pragma once

namespace nb {

// Puts this library's Qt message-box, help and link services in force when the process runs a
// QApplication and has none of its own in force (the seams are the process's: in the main
// program the program's services show the library's boxes); elsewhere (tools, headless tests)
// they stay as they are.
// A driver with dialogs names it as its definition's user-interface set-up.
void SetUpDriverUserInterface();

// Tells the user that a settings dialog's values could not be stored: a plant value changed with
// no plant file open, or a write failed. The dialog stays open so nothing is lost unseen. Where
// the plant file's write failed, the box names the file and the reason (and a refusing link).
class CDriverSettings;
constexpr unsigned IDS_SETTINGS_NOT_SAVED = 16081;
void ShowSettingsNotSaved(const CDriverSettings* settings = nullptr);

} // namespace nb
