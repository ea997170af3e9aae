#pragma once
#include <QString>

namespace nb {

class CMessageList;
class CNBException;

// A reader's error as a load message: the exception takes the message strings of the readers
// (3000 + |code| - 100), the file and, when line is not negative, the line number as its next
// arguments, and its message text becomes one error entry (type 4, indent 0) as it stands.
// Nothing is added without a list. After LoadLimits messages entries one notice says that
// further messages are left out, and nothing more is added.
void ReportLoadError(CNBException& e, CMessageList* messages, const QString& file, int line);
// The same for a message whose arguments already say where.
void ReportLoadError(CNBException& e, CMessageList* messages);

} // namespace nb
