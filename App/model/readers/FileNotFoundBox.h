#pragma once
#include <QString>

namespace nb {

// The readers' answer to a file they cannot open: the exclamation sound and string 200
// "Datei nicht gefunden %1" with the path, in a box with the exclamation icon.
void ShowFileNotFoundBox(const QString& path);

} // namespace nb
