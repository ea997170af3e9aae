#pragma once
#include <QString>

namespace nb {

// Results as the shell gives them: above 32 is success.
enum : int {
    SHELL_OPEN_OK = 33,
    SE_ERR_FNF = 2,           // no such document
    SE_ERR_ACCESSDENIED = 5,  // refused: not a document or link this opens
    SE_ERR_NOASSOC = 31,      // the desktop has nothing to open it with
};

// Opens a document (an existing file that is not executable) or an http, https or mailto link
// with the desktop's handler; never runs a file. Windows paths are taken as stored. An empty
// target does nothing and answers 0.
int OpenWithShell(const QString& target);

} // namespace nb
