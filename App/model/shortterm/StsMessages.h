#pragma once
#include <QString>

namespace nb {

// Message boxes of the short-term storage. The recorder's thread must never wait for the user:
// off the application's thread a box is queued to it and the caller goes on at once. Every
// message is also logged. Without an application object only the log has it.
void ShowStsMessage(const QString& text, const QString& caption, unsigned type);
// The caption of the program's own boxes.
QString StsMessageCaption();

} // namespace nb
