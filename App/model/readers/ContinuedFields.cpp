/*
 * Lets a device-file field list go on in the next line. ReadContinuedField swaps in the next
 * trimmed line when the rest of the text starts with "\". The other two helpers then take one
 * number or one quoted text from that line.
 */
#include "readers/ContinuedFields.h"

#include "NBException.h"
#include "StringHelpers.h"
#include "TextFileReader.h"

namespace nb {

namespace {

bool continuesOnNextLine(const QString& text)
{
    // The first non-blank character decides: "  \" continues, while "  5" and an all-blank rest do
    // not.
    for (QChar c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        return c == u'\\';
    }
    return false;
}

} // namespace

int ReadContinuedField(QString& text, int textSize, CTextFileReader* reader)
{
    // Answers 1 on both paths.
    if (!continuesOnNextLine(text))
        return 1;
    QString next;
    // Reached with a "\" but no reader, or at the end of the file.
    if (!reader || !reader->ReadLine(next, textSize))
        throw CNBException(-110);
    // The reader keeps the line break; the fields never include it.
    TrimWhitespace(next);
    // Everything after the "\" in the old text is dropped.
    text = next;
    return 1;
}

double ReadContinuedDouble(QString& text, int textSize, CTextFileReader* reader)
{
    ReadContinuedField(text, textSize, reader);
    return ExtractDoubleToken(text);
}

int ReadContinuedText(QString& text, int textSize, CTextFileReader* reader, QString& target, int maxLength)
{
    ReadContinuedField(text, textSize, reader);
    target = GetQuotedToken(text, maxLength);
    return 1;
}

} // namespace nb
