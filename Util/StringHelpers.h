#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>

namespace nb {

// Text helpers shared by the readers of the text formats and the value classes. Everything
// works on growing strings; the functions that edit "in place" change the string they are given.
// ExtractToken, ParseHexToken, HexToWord and SplitKeyValue throw CNBException (-105, -112,
// -113, -114); no other function reports an error, and non-numeric text converts to 0.

// Editing and searching. White space for the trimming functions is blank, tab and line feed.
void TrimChar(QString& text, QChar ch);
void TrimWhitespace(QString& text);
// Trims the white space of the C library (also CR, VT, FF) at the end, then at the start.
void TrimCString(QString& text);
// Removes count characters from position on; the text becomes empty (0 returned) when count is
// at least its length. Returns the new length.
int DeleteChars(QString& text, int position, int count);
// Copies up to count characters from source[start] on into destination; returns how many.
int CopySubstring(const QString& source, QString& destination, int start, int count);
void AppendString(QString& text, const QString& tail);
int FindChar(QStringView text, QChar ch);
int FindSubstring(QStringView text, QStringView sub);
// Cuts the text to width characters or pads it with blanks up to width.
void PadOrTruncate(QString& text, int width);
// File name and extension without drive and folders ("\" and "/" both separate).
QString GetFileNameFromPath(const QString& path);
uint16_t* SwapWords(uint16_t* words, int count);
uint16_t ByteSwap16(uint16_t value);

// Tokenizer of configuration lines: each takes what it returns off the front of the line.
// The text up to the next "," or ";": a "," ending the token is removed too, a ";" stays.
void ExtractToken(QString& line, QString& token);
void ExtractTrimmedToken(QString& line, QString& token);
// "H'" tokens are hexadecimal 16-bit numbers; others decimal (saturated to the int range).
int ExtractIntToken(QString& line);
// A decimal 32-bit number (saturated).
int32_t ExtractLongToken(QString& line);
double ExtractDoubleToken(QString& line);
// Whether the first token of the text is not empty; the text is not changed.
bool HasToken(QStringView text);
// The text up to the first blank (the blank is removed too), trimmed.
QString ExtractWordString(QString& line);
// A field in double quotes; see the source for the rules. maxLength < 0: no cut.
void ExtractQuotedToken(QString& line, QString& field, int maxLength = -1);
QString GetQuotedToken(QString& line, int maxLength = -1);

// Hexadecimal numbers written "H'" and hex digits.
uint16_t HexToWord(const QString& text);
uint16_t ParseHexToken(QString& line, bool prefixRequired);
bool IsHexDigits(QStringView text);

// Number pictures: every "0" of the picture is one digit place, filled from the right.
void FormatIntToTemplate(int value, const QString& picture, QString& out);
void FormatUIntToTemplate(unsigned value, const QString& picture, QString& out);
void FormatDoubleToTemplate(double value, const QString& picture, QString& out);
void FormatHexToTemplate(unsigned value, const QString& picture, QString& out);
QString FormatHexToTemplateString(unsigned value, const QString& picture);
// Reads a text against a picture: the fraction places of the picture are filled from the
// text's fraction and the whole is read as one integer (12.5 against 0.00 gives 1250).
bool ParseTemplateInt(const QString& text, const QString& picture, int& value);
bool ParseTemplateDouble(const QString& text, const QString& picture, double& value);
// Rounds half away from zero (saturated to the 32-bit range).
int32_t RoundToLong(double value);
// Digits and "-" off the front of the text; a value outside -255..255 gives 0.
int ParseSmallSignedNumber(QString& text);

// INI-style lines.
bool IsSectionLine(QStringView text);
QString StripOuterChars(const QString& text);
// Key and value at the first "=", both trimmed; a quoted value loses its quotes. False (and
// outputs unchanged) without "=".
bool SplitKeyValue(const QString& line, QString& key, QString& value);

} // namespace nb
