#pragma once
#include "Exception.h"
#include "NBExport.h"

#include <QString>

namespace nb {

// The error-report functions every deliverable exports (each with its own state): a host
// reports any exception the same way and reads back the last message.

// Replaces the error file's name; has effect only before the first message that uses the file.
NB_EXPORT void NBSetErrorFileName(const char* name);
// Records where an error was raised; part of no message. Returns 0.
NB_EXPORT long _NBExSetFileLine(char* file, int line);
// 1 (the start value): a reported exception shows its own box; 0: it is only recorded. Other
// values are ignored.
NB_EXPORT void NBSetErrorMode(int mode);
NB_EXPORT int NBGetErrorMode();
NB_EXPORT QString NBGetLastErrorMessage();
// Shows the exception's box in mode 1; in either mode its message (at most 254 characters)
// becomes the last message.
NB_EXPORT void NBReportError(const CException* exception);
NB_EXPORT void NBReportError(const CException& exception);

// The source file and line recorded by _NBExSetFileLine (diagnostics).
QString NBRecordedSourceFile();
int NBRecordedSourceLine();

} // namespace nb
