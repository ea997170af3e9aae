#pragma once
#include <QString>

namespace nb {

class CException;

// The program's box for an exception met while reading (saving false) or writing a file:
// nothing for a user exception (already reported); an archive exception of a damaged file takes
// "Unerwartetes Dateiformat." (61728) and one of a newer version string 2050; a file exception
// its own text, else the prompt of its cause (61729 not found or bad path, 61731 / 61732 access
// denied reading / saving, 61730 disk full); otherwise the default prompt with "%1" replaced by
// the path. Template variables are expanded with the global formatter; exclamation icon, with
// the prompt's help context.
void ReportException(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId);
// The text that box shows; empty for a user exception.
QString ExceptionPrompt(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId,
                        unsigned* helpContext = nullptr);

} // namespace nb
