#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace nb {
namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// Length of the decimal number at the start of s (sign, digits, fraction, exponent); 0 if none.
qsizetype scanDecimal(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        qsizetype frac = 0;
        while (j < n && s[j] >= QLatin1Char('0') && s[j] <= QLatin1Char('9')) {
            ++j;
            ++frac;
        }
        if (digits + frac > 0) {
            i = j;
            digits += frac;
        }
    }
    if (digits == 0)
        return 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        qsizetype ed = 0;
        while (j < n && s[j] >= QLatin1Char('0') && s[j] <= QLatin1Char('9')) {
            ++j;
            ++ed;
        }
        if (ed > 0)
            i = j;
    }
    return i;
}

double convert(QStringView s)
{
    std::string buf;
    buf.reserve(s.size());
    for (QChar c : s)
        if (c != QLatin1Char('+'))
            buf.push_back(static_cast<char>(c.unicode()));
    double v = 0;
    auto r = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow gives the largest value, underflow zero, as strtod's callers expect.
        const bool neg = !buf.empty() && buf[0] == '-';
        const auto e = buf.find_first_of("eE");
        const bool tiny = e != std::string::npos && buf.find('-', e) != std::string::npos;
        v = tiny ? 0.0 : std::numeric_limits<double>::max();
        if (neg)
            v = -v;
    }
    return v;
}

} // namespace

std::optional<double> Numbers::parseDouble(QStringView text)
{
    text = text.trimmed();
    const qsizetype len = scanDecimal(text);
    if (len == 0 || len != text.size())
        return std::nullopt;
    return convert(text.left(len));
}

double Numbers::leadingDouble(QStringView text, qsizetype* consumed)
{
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    const qsizetype len = scanDecimal(text.mid(start));
    if (consumed)
        *consumed = len ? start + len : 0;
    return len ? convert(text.mid(start, len)) : 0.0;
}

std::optional<int64_t> Numbers::parseInt(QStringView text, int base)
{
    text = text.trimmed();
    if (text.isEmpty() || base < 2 || base > 36)
        return std::nullopt;
    bool neg = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        neg = text[0] == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    uint64_t acc = 0;
    const uint64_t limit = neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                               : uint64_t(std::numeric_limits<int64_t>::max());
    for (QChar c : text) {
        int d;
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'z')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'Z')
            d = u - 'A' + 10;
        else
            return std::nullopt;
        if (d >= base)
            return std::nullopt;
        if (acc > (limit - uint64_t(d)) / uint64_t(base))
            return std::nullopt;
        acc = acc * uint64_t(base) + uint64_t(d);
    }
    if (neg)
        return acc == uint64_t(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min()
                                                                         : -int64_t(acc);
    return int64_t(acc);
}

int64_t Numbers::leadingInt(QStringView text, bool* found)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        neg = text[i] == QLatin1Char('-');
        ++i;
    }
    bool any = false;
    int64_t acc = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        any = true;
        const int d = text[i].unicode() - '0';
        if (!saturated) {
            if (acc > (std::numeric_limits<int64_t>::max() - d) / 10)
                saturated = true;
            else
                acc = acc * 10 + d;
        }
    }
    if (found)
        *found = any;
    if (saturated)
        return neg ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return neg ? -acc : acc;
}

QString Numbers::formatFixed(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The exact binary value written with spare digits shows whether the cut falls on a tie.
    std::string exact(400 + decimals + 60, '\0');
    auto r = std::to_chars(exact.data(), exact.data() + exact.size(), value, std::chars_format::fixed,
                           decimals + 40);
    exact.resize(r.ptr - exact.data());
    const auto dot = exact.find('.');
    bool tie = false;
    if (dot != std::string::npos) {
        const std::string tail = exact.substr(dot + 1 + decimals);
        tie = !tail.empty() && tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;
    }
    double v = value;
    if (tie) {
        // Nudge away from zero so the nearest-even rule cannot pull it back.
        v = std::nextafter(value, value < 0 ? -std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::infinity());
    }
    std::string out(400 + decimals + 20, '\0');
    r = std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed, decimals);
    out.resize(r.ptr - out.data());
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

double Numbers::roundHalfAway(double value)
{
    return std::round(value);
}

QString Numbers::fromInt(int64_t value)
{
    return QString::number(static_cast<qlonglong>(value));
}

} // namespace nb
