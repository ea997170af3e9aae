#pragma once
#include "FileGate.h"

#include <QString>

#include <cstdint>

namespace nb {

// The readers' answer to a file they cannot open: the exclamation sound and string 200
// "Datei nicht gefunden %1" with the path, in a box with the exclamation icon.
void ShowFileNotFoundBox(const QString& path);

// The same for a file the gate refused: "not found" where the name leads to no file, else its
// load message, which says why (no permission, not a regular file, too large for the limit it
// was read with, ...).
void ShowRefusedFileBox(FileGate::Refusal refusal, int error, const QString& path, int64_t limit,
                        const QString& link = QString());

} // namespace nb
