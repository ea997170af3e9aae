#pragma once
#include <QString>
#include <QStringList>

namespace nb {

// Puts arguments into a text that was written with printf directives (a string-table text, a
// file's text) without ever using it as a format: each directive ("%s", "%d", "%ld", "%5.2f",
// ...) takes the next argument text as it stands, "%%" is one percent sign, and a directive
// without an argument left stays as written. The caller formats numbers itself.
QString FormatTextArgs(const QString& text, const QStringList& args);

} // namespace nb
