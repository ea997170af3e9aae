#pragma once
#include <QString>

#include <optional>

namespace nb {

// Message boxes built from a string of the resources in use, with one inserted argument. The
// argument (upper-cased first when asked) replaces the string's first "%s"; the text is never
// used as a format. The formatted text is limited to 195 characters. The string id is also the
// help context of the box.

// Yes and No, question icon: true when Yes was chosen.
bool ShowMessageYesNo(unsigned stringId, const std::optional<QString>& argument = std::nullopt,
                      bool upperCase = false);
// Yes, No and Cancel, question icon: IDYES, IDNO or IDCANCEL.
int ShowMessageYesNoCancel(unsigned stringId, const std::optional<QString>& argument = std::nullopt,
                           bool upperCase = false);
// OK, error icon. The string's first "%1" counts as its "%s".
void ShowErrorMessage(unsigned stringId, const std::optional<QString>& argument = std::nullopt,
                      bool upperCase = false);

// The system's text for the calling thread's last error (errno), caption "Error", information
// icon.
void ShowLastErrorText();

} // namespace nb
