#pragma once
#include <QString>

namespace nb {

class CTextFileReader;

// Fields of a device-file line that may go on in the next line: a field list whose rest (after
// leading blanks) is a single "\" continues in the following line of the file.

// When the rest of text begins with "\", the next line of the file (read with the limit
// textSize) replaces text. Throws CNBException -110 when there is no next line (or no reader).
// Answers 1.
int ReadContinuedField(QString& text, int textSize, CTextFileReader* reader);
// ReadContinuedField, then one number field (ExtractDoubleToken).
double ReadContinuedDouble(QString& text, int textSize, CTextFileReader* reader);
// ReadContinuedField, then one quoted field cut to maxLength characters into target. Answers 1.
int ReadContinuedText(QString& text, int textSize, CTextFileReader* reader, QString& target, int maxLength);

} // namespace nb
