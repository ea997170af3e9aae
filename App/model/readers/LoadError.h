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

// Whether the file lies within the plant file's folder, links resolved. A plant may name any file
// as a device or option file, someone else's too when the program runs with more rights than the
// plant's author: a message about a line of a file elsewhere quotes only the line's first word
// (ShortQuote), since the file's name and the line number find it.
bool IsInPlantFolder(const QString& file, const QString& plantFile);
// The leading word of a text (letters, digits and _ ; % #, at most 16 characters), followed by
// "..." when that is not the whole text.
QString ShortQuote(const QString& text);
// ReportLoadError for a line of the file; with quoteWhole false every argument text of the
// exception is cut to its ShortQuote first.
void ReportLineError(const CNBException& e, CMessageList* messages, const QString& file, int line, bool quoteWhole);

} // namespace nb
