#include "StringHelpers.h"

#include "NBException.h"
#include "Numbers.h"

#include <cmath>
#include <limits>

namespace nb {
namespace {

bool isTrimBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isCSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

template <typename Pred>
void trimIf(QString& text, Pred pred)
{
    qsizetype end = text.size();
    while (end > 0 && pred(text[end - 1]))
        --end;
    qsizetype start = 0;
    while (start < end && pred(text[start]))
        ++start;
    text = text.mid(start, end - start);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

template <typename T>
T saturate(int64_t v)
{
    if (v < std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    if (v > std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    return T(v);
}

qsizetype separatorIndex(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u',' || text[i] == u';')
            return i;
    return -1;
}

const QString kHexPrefix = QStringLiteral("H'");

void fillPicture(const QString& digits, const QString& picture, bool negative, QString& out)
{
    out = picture;
    qsizetype d = digits.size() - 1;
    qsizetype firstPlace = -1;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] != u'0')
            continue;
        firstPlace = i;
        if (d >= 0)
            out[i] = digits[d--];
    }
    // Digits the picture has no place for go in front of its first place, so that a value
    // is never shown cut (12345 in 0.00 reads 123.45). A picture without places shows none.
    if (d >= 0 && firstPlace >= 0)
        out.insert(firstPlace, digits.left(d + 1));
    if (negative)
        out.prepend(u'-');
}

// The text joined from its integer part and as many fraction digits as the picture has places,
// with everything but digits and signs blanked.
QString templateDigits(const QString& text, const QString& picture)
{
    const qsizetype dotT = text.indexOf(u'.');
    QString joined = (dotT < 0 ? text : text.left(dotT)).left(20);
    const qsizetype dotP = picture.indexOf(u'.');
    int places = 0;
    if (dotP >= 0)
        for (qsizetype i = dotP + 1; i < picture.size() && picture[i] == u'0'; ++i)
            ++places;
    if (places > 0) {
        QString frac = dotT < 0 ? QString() : text.mid(dotT + 1);
        frac += QStringLiteral("00000000000");
        joined += frac.left(places);
    }
    for (QChar& c : joined)
        if (!isDigit(c) && c != u'+' && c != u'-')
            c = u' ';
    return joined;
}

} // namespace

void TrimChar(QString& text, QChar ch)
{
    trimIf(text, [ch](QChar c) { return c == ch; });
}

void TrimWhitespace(QString& text)
{
    trimIf(text, isTrimBlank);
}

void TrimCString(QString& text)
{
    trimIf(text, isCSpace);
}

int DeleteChars(QString& text, int position, int count)
{
    if (count >= text.size()) {
        text.clear();
        return 0;
    }
    if (position < 0)
        position = 0;
    if (count > 0 && position < text.size())
        text.remove(position, count);
    return int(text.size());
}

int CopySubstring(const QString& source, QString& destination, int start, int count)
{
    if (start < 0 || start > source.size() || count <= 0) {
        destination.clear();
        return 0;
    }
    destination = source.mid(start, count);
    return int(destination.size());
}

void AppendString(QString& text, const QString& tail)
{
    text += tail;
}

int FindChar(QStringView text, QChar ch)
{
    return int(text.indexOf(ch));
}

int FindSubstring(QStringView text, QStringView sub)
{
    return int(text.indexOf(sub));
}

void PadOrTruncate(QString& text, int width)
{
    if (width < 0)
        width = 0;
    if (text.size() > width)
        text.truncate(width);
    else
        text = text.leftJustified(width, u' ');
}

QString GetFileNameFromPath(const QString& path)
{
    qsizetype cut = -1;
    for (qsizetype i = 0; i < path.size(); ++i)
        if (path[i] == u'\\' || path[i] == u'/' || (i == 1 && path[i] == u':'))
            cut = i;
    return path.mid(cut + 1);
}

uint16_t* SwapWords(uint16_t* words, int count)
{
    for (int i = 0; words && i < count; ++i)
        words[i] = ByteSwap16(words[i]);
    return words;
}

uint16_t ByteSwap16(uint16_t value)
{
    return uint16_t((value >> 8) | (value << 8));
}

void ExtractToken(QString& line, QString& token)
{
    const qsizetype sep = separatorIndex(line);
    const QString t = sep < 0 ? line : line.left(sep);
    if (t.isEmpty())
        throw CNBException(-105);
    token = t;
    if (sep < 0)
        line.clear();
    else
        line.remove(0, line[sep] == u',' ? sep + 1 : sep);
}

void ExtractTrimmedToken(QString& line, QString& token)
{
    ExtractToken(line, token);
    TrimWhitespace(token);
}

int ExtractIntToken(QString& line)
{
    QString token;
    ExtractTrimmedToken(line, token);
    if (token.startsWith(kHexPrefix))
        return ParseHexToken(token, true);
    return saturate<int>(Numbers::leadingInt(token));
}

int32_t ExtractLongToken(QString& line)
{
    QString token;
    ExtractTrimmedToken(line, token);
    return saturate<int32_t>(Numbers::leadingInt(token));
}

double ExtractDoubleToken(QString& line)
{
    QString token;
    ExtractTrimmedToken(line, token);
    return Numbers::leadingDouble(token);
}

bool HasToken(QStringView text)
{
    return separatorIndex(text) != 0 && !text.isEmpty();
}

QString ExtractWordString(QString& line)
{
    const qsizetype blank = line.indexOf(u' ');
    QString word;
    if (blank < 0) {
        word = line;
        line.clear();
    } else {
        word = line.left(blank);
        line.remove(0, blank + 1);
    }
    TrimCString(word);
    return word;
}

void ExtractQuotedToken(QString& line, QString& field, int maxLength)
{
    field.clear();
    const qsizetype open = line.indexOf(u'"');
    const qsizetype comment = line.indexOf(QStringLiteral("//"));
    if (comment >= 0 && (open < 0 || comment < open))
        return;
    const qsizetype close = open < 0 ? -1 : line.indexOf(u'"', open + 1);
    if (close < 0) {
        field = line;
        line.clear();
        return;
    }
    field = line.mid(open, close - open + 1);
    line.remove(open, close - open + 1);
    TrimWhitespace(field);
    TrimChar(field, u'"');
    const qsizetype sep = separatorIndex(line);
    if (sep >= 0)
        line[sep] = u' ';
    if (maxLength >= 0 && field.size() > maxLength)
        field.truncate(maxLength);
}

QString GetQuotedToken(QString& line, int maxLength)
{
    QString field;
    ExtractQuotedToken(line, field, maxLength);
    return field;
}

uint16_t HexToWord(const QString& text)
{
    QStringView rest(text);
    if (rest.startsWith(kHexPrefix))
        rest = rest.mid(2);
    unsigned value = 0;
    for (QChar c : rest) {
        const int d = hexValue(c);
        if (d < 0)
            throw CNBException(-113, QString(c));
        value = ((value << 4) | unsigned(d)) & 0xFFFFu;
    }
    return uint16_t(value);
}

uint16_t ParseHexToken(QString& line, bool prefixRequired)
{
    TrimWhitespace(line);
    if (prefixRequired && !line.startsWith(kHexPrefix))
        throw CNBException(-112, line);
    QString token;
    ExtractTrimmedToken(line, token);
    return HexToWord(token);
}

bool IsHexDigits(QStringView text)
{
    for (QChar c : text)
        if (hexValue(c) < 0)
            return false;
    return true;
}

void FormatIntToTemplate(int value, const QString& picture, QString& out)
{
    const int64_t v = value;
    fillPicture(QString::number(v < 0 ? -v : v), picture, v < 0, out);
}

void FormatUIntToTemplate(unsigned value, const QString& picture, QString& out)
{
    fillPicture(QString::number(value), picture, false, out);
}

void FormatDoubleToTemplate(double value, const QString& picture, QString& out)
{
    // Nothing to show for a value that is not a number; the picture keeps its places.
    const QString digits = std::isfinite(value) ? Numbers::formatFixed(std::fabs(value), 0) : QString();
    fillPicture(digits, picture, value < 0, out);
}

void FormatHexToTemplate(unsigned value, const QString& picture, QString& out)
{
    fillPicture(QString::number(value, 16), picture, false, out);
}

QString FormatHexToTemplateString(unsigned value, const QString& picture)
{
    QString out;
    FormatHexToTemplate(value, picture, out);
    return out;
}

bool ParseTemplateInt(const QString& text, const QString& picture, int& value)
{
    value = saturate<int>(Numbers::leadingInt(templateDigits(text, picture)));
    return true;
}

bool ParseTemplateDouble(const QString& text, const QString& picture, double& value)
{
    value = Numbers::leadingDouble(templateDigits(text, picture));
    return true;
}

int32_t RoundToLong(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::trunc(value < 0 ? value - 0.5 : value + 0.5);
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

int ParseSmallSignedNumber(QString& text)
{
    int value = 0;
    bool negative = false;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'-') {
            if (negative) {
                text.remove(0, i + 1);
                return 0;
            }
            negative = true;
        } else if (isDigit(c)) {
            // Past the range the value is 0 anyway; stop growing before it can overflow.
            if (value <= 255)
                value = value * 10 + (c.unicode() - u'0');
        } else {
            break;
        }
    }
    text.remove(0, i);
    if (value > 255)
        return 0;
    return negative ? -value : value;
}

bool IsSectionLine(QStringView text)
{
    return text.size() > 2 && text.front() == u'[' && text.back() == u']';
}

QString StripOuterChars(const QString& text)
{
    return text.size() < 2 ? QString() : text.mid(1, text.size() - 2);
}

bool SplitKeyValue(const QString& line, QString& key, QString& value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    QString k = line.left(eq);
    QString v = line.mid(eq + 1);
    TrimCString(k);
    TrimCString(v);
    if (v.startsWith(u'"')) {
        if (v.size() < 2 || !v.endsWith(u'"'))
            throw CNBException(-114, v);
        v = v.mid(1, v.size() - 2);
    }
    key = k;
    value = v;
    return true;
}

} // namespace nb
