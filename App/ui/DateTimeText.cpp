#include "DateTimeText.h"

#include <cstdint>

namespace nb {

namespace {

// Three unsigned numbers as "%u %u %u" reads them: blanks before each, an optional "+",
// at least one digit. A "-" is refused rather than wrapped round. Huge numbers stay huge.
bool scanThree(QStringView text, uint64_t (&out)[3])
{
    qsizetype i = 0;
    for (uint64_t& value : out) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i < text.size() && text[i] == u'+')
            ++i;
        const qsizetype digits = i;
        value = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            if (value < 1000000000000ULL)
                value = value * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (i == digits)
            return false;
    }
    return true;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatTimeText(const QTime& time, int kind)
{
    switch (kind) {
    case TIME_TEXT_HOURS:
        return twoDigits(time.hour());
    case TIME_TEXT_MINUTES:
        return twoDigits(time.minute());
    case TIME_TEXT_SECONDS:
        return twoDigits(time.second());
    case TIME_TEXT_HOURS_MINUTES:
        return twoDigits(time.hour()) + u':' + twoDigits(time.minute());
    default:
        return twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' + twoDigits(time.second());
    }
}

std::optional<QTime> ParseTimeText(QStringView text, int kind)
{
    QString blanks = text.toString();
    const qsizetype colons = blanks.count(u':');
    blanks.replace(u':', u' ');
    QString completed;
    switch (kind) {
    case TIME_TEXT_HOURS:
        completed = blanks + QStringLiteral(" 00 00");
        break;
    case TIME_TEXT_MINUTES:
        completed = QStringLiteral("00 ") + blanks + QStringLiteral(" 00");
        break;
    case TIME_TEXT_SECONDS:
        completed = QStringLiteral("00 00 ") + blanks;
        break;
    case TIME_TEXT_HOURS_MINUTES:
        completed = blanks + QStringLiteral(" 00");
        break;
    default:
        completed = blanks;
        break;
    }
    const qsizetype expected = kind == TIME_TEXT_HOURS_MINUTES ? 1
                               : (kind >= TIME_TEXT_HOURS && kind <= TIME_TEXT_SECONDS) ? 0
                                                                                        : 2;
    if (colons != expected)
        return std::nullopt;
    uint64_t hms[3];
    if (!scanThree(completed, hms) || hms[0] >= 24 || hms[1] >= 60 || hms[2] >= 60)
        return std::nullopt;
    return QTime(int(hms[0]), int(hms[1]), int(hms[2]));
}

QString FormatDateText(const QDate& date)
{
    return twoDigits(date.day()) + u'.' + twoDigits(date.month()) + u'.' + twoDigits(date.year() % 100);
}

std::optional<QDate> ParseDateText(QStringView text)
{
    QString blanks = text.toString();
    const qsizetype first = blanks.indexOf(u'.');
    if (first < 0)
        return std::nullopt;
    blanks[first] = u' ';
    const qsizetype second = blanks.indexOf(u'.', first + 1);
    if (second < 0)
        return std::nullopt;
    blanks[second] = u' ';
    uint64_t dmy[3];
    if (!scanThree(blanks, dmy))
        return std::nullopt;
    uint64_t year = dmy[2] + 1900;
    if (year < 1970)
        year = dmy[2] + 2000;
    if (year < 1970 || year >= 2038)
        return std::nullopt;
    const uint64_t month = dmy[1];
    const uint64_t day = dmy[0];
    if (month < 1 || month > 12 || day < 1 || day > 31 || day > uint64_t(DaysInMonth(int(month), int(year))))
        return std::nullopt;
    return QDate(int(year), int(month), int(day));
}

int DaysInMonth(int month, int year)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && IsLeapYear(year))
        return 29;
    return days[month - 1];
}

bool IsLeapYear(int year)
{
    if (year < 1582)
        return year % 4 == 0;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace nb
