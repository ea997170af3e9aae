#pragma once
#include <QString>

namespace nb {

// The reason a system call gave (an errno value), in the user's words: German, from the string
// table every deliverable carries. strerror answers in the C locale's English, which the program
// never shows. A value without a text of its own gives the generic text with its number.
QString SystemErrorText(int errnoValue);

// "<path>: <reason>", the form every file message of the program uses for the reason.
QString FileErrorText(const QString& path, int errnoValue);

} // namespace nb
