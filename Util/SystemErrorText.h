#pragma once
#include <QString>

namespace nb {

// The reason a system call gave (an errno value), in the user's words: German, from the string
// table every deliverable carries. strerror answers in the C locale's English, which the program
// never shows. A value without a text of its own gives the generic text with its number.
QString SystemErrorText(int errnoValue);
// The same for a path refused at a link: where link (as walked) is given with ELOOP (another
// user's link) or kSecondName (a link with a second name), the text names it; the loop of too
// many links keeps the general text.
QString SystemErrorText(int errnoValue, const QString& link);

// "<path>: <reason>", the form every file message of the program uses for the reason.
QString FileErrorText(const QString& path, int errnoValue, const QString& link = QString());

} // namespace nb
