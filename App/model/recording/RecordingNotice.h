#pragma once
#include <QString>

namespace nb {

// Tells the user about a recording file (cut under the program, not the program's own): logged,
// and shown in a box queued to the application's thread, since the caller may hold a buffer's
// lock or be a recorder's thread. Without an application object only the log has it.
void NoticeRecordingFile(const QString& text);

} // namespace nb
