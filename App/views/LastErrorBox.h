#pragma once

namespace nb {

// Tells the user the last system error (errno) in a warning box: the system's text in US
// English, with the caption "Generic, Line=<line>, File=<source file>". When the system has no
// text for the code, "An error occured calling FormatMessage().Error Code <code>" with the
// caption "Generic". Answers the code shown.
int ShowLastWin32Error(int line, const char* sourceFile);
// The same for a given code.
int ShowWin32Error(int code, int line, const char* sourceFile);

} // namespace nb
