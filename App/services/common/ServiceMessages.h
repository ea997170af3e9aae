#pragma once
#include <QString>

namespace nb {

// A box with the exclamation icon and the application's name as caption; the string id is its
// help context. The text is shown as given (already formatted by the caller).
void ShowExclamation(const QString& text, unsigned stringId);
// The same with the string's own text.
void ShowExclamation(unsigned stringId);
// The string's own text with the error icon.
void ShowError(unsigned stringId);

} // namespace nb
