#include "Date.h"

#include <QDate>

#include <algorithm>
#include <atomic>
#include <limits>

namespace nb {

namespace {

// Years beyond this would leave the 32-bit day number.
constexpr int64_t kMaxYear = 5'000'000;

std::atomic<int> g_defaultFormat{CDate::MDY};
std::atomic<unsigned> g_formatFlags{0};
std::atomic<int> g_dstStart{4 * 256 + 1};  // 1 April
std::atomic<int> g_dstEnd{10 * 256 + 31};  // 31 October

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t floorMod(int64_t a, int64_t b)
{
    return a - floorDiv(a, b) * b;
}

// Year numbers counted with a year 0 (1 B.C.E. is 0), which the calendar arithmetic needs.
int64_t astronomicalYear(int64_t year)
{
    return year < 0 ? year + 1 : year;
}

int32_t clampDayNumber(int64_t n)
{
    return int32_t(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Adds years skipping the year 0.
int64_t addYears(int64_t year, int64_t n)
{
    const int64_t y = astronomicalYear(year) + n;
    return std::clamp<int64_t>(y <= 0 ? y - 1 : y, -kMaxYear, kMaxYear);
}

// Reads decimal digits at pos; false without any or when the number is too large for a date.
bool readNumber(const QString& s, qsizetype& pos, int64_t& out)
{
    const qsizetype start = pos;
    int64_t v = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
        if (v > kMaxYear)
            return false;
        v = v * 10 + (s[pos].unicode() - u'0');
        ++pos;
    }
    if (pos == start || v > kMaxYear)
        return false;
    out = v;
    return true;
}

void skipSpaces(const QString& s, qsizetype& pos)
{
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
}

QString readWord(const QString& s, qsizetype& pos)
{
    skipSpaces(s, pos);
    const qsizetype start = pos;
    while (pos < s.size() && !s[pos].isSpace())
        ++pos;
    return s.mid(start, pos - start);
}

// The month of a name's first three letters (any case); 13 for anything else.
int monthOfPrefix(const QString& word)
{
    if (word.size() < 3)
        return 13;
    const QString prefix = word.left(3);
    for (int m = 0; m < 12; ++m)
        if (prefix.compare(QLatin1String(kMonths[m], 3), Qt::CaseInsensitive) == 0)
            return m + 1;
    return 13;
}

// The month of a full name or its three-letter short form (any case); 13 for anything else.
int monthOfName(const QString& word)
{
    for (int m = 0; m < 12; ++m) {
        const QLatin1String full(kMonths[m]);
        if (word.compare(full, Qt::CaseInsensitive) == 0 ||
            (word.size() == 3 && word.compare(full.left(3), Qt::CaseInsensitive) == 0))
            return m + 1;
    }
    return 13;
}

bool allDigits(const QString& word)
{
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

CDate::CDate() = default;

CDate::CDate(int32_t dayNumber)
    : m_dayNumber(dayNumber)
{
    fromDayNumber();
}

CDate::CDate(int month, int day, int year)
    : m_year(int32_t(std::clamp<int64_t>(year, -kMaxYear, kMaxYear))), m_month(month), m_day(day)
{
    toDayNumber();
}

CDate::CDate(const QString& text)
{
    parse(text);
}

CDate::CDate(const Record& record)
    : m_year(int32_t(std::clamp<int64_t>(record.year, -kMaxYear, kMaxYear))), m_month(record.month), m_day(record.day)
{
    toDayNumber();
}

CDate::Record CDate::GetRecord() const
{
    Record r;
    r.day = uint8_t(m_day);
    r.month = uint8_t(m_month);
    r.year = m_year;
    return r;
}

bool CDate::IsValid() const
{
    return m_month >= 1 && m_month <= 12 && m_day >= 1 && m_day <= DaysInMonth(m_month, m_year) && m_weekday >= 1 &&
           m_weekday <= 7;
}

// Calendar fields to day number. Integer arithmetic with floor division, so that dates before
// Christ come out right as well; it agrees with the classic floating-point formula for every
// date from 1 January 1 on, also for out-of-range days and months.
void CDate::toDayNumber()
{
    const int64_t y = astronomicalYear(m_year);
    const int64_t m = m_month;
    const int64_t d = m_day;
    const int64_t a = floorDiv(14 - m, 12);
    const int64_t yy = y + 4800 - a;
    const int64_t mm = m + 12 * a - 3;
    const bool gregorian = y * 10000 + m * 100 + d >= 15821015;
    int64_t jdn = d + floorDiv(153 * mm + 2, 5) + 365 * yy + floorDiv(yy, 4);
    if (gregorian)
        jdn += -floorDiv(yy, 100) + floorDiv(yy, 400) - 32045;
    else
        jdn -= 32083;
    m_dayNumber = clampDayNumber(jdn - 1);
    setWeekday();
}

void CDate::fromDayNumber()
{
    const int64_t jdn = int64_t(m_dayNumber) + 1;
    int64_t b = 0;
    int64_t c = 0;
    if (jdn > kFirstGregorianDay) {
        const int64_t a = jdn + 32044;
        b = floorDiv(4 * a + 3, 146097);
        c = a - floorDiv(146097 * b, 4);
    } else {
        c = jdn + 32082;
    }
    const int64_t d = floorDiv(4 * c + 3, 1461);
    const int64_t e = c - floorDiv(1461 * d, 4);
    const int64_t m = floorDiv(5 * e + 2, 153);
    m_day = int(e - floorDiv(153 * m + 2, 5) + 1);
    m_month = int(m + 3 - 12 * floorDiv(m, 10));
    int64_t year = 100 * b + d - 4800 + floorDiv(m, 10);
    if (year <= 0)
        --year;
    m_year = int32_t(year);
    setWeekday();
}

void CDate::setWeekday()
{
    m_weekday = int(floorMod(int64_t(m_dayNumber) + 2, 7)) + 1;
}

CDate& CDate::AddDays(int32_t n)
{
    m_dayNumber = clampDayNumber(int64_t(m_dayNumber) + n);
    fromDayNumber();
    return *this;
}

CDate& CDate::AddWeeks(int32_t n)
{
    m_dayNumber = clampDayNumber(int64_t(m_dayNumber) + int64_t(n) * 7);
    fromDayNumber();
    return *this;
}

CDate& CDate::AddMonths(int n)
{
    int64_t month = int64_t(m_month) + n;
    int64_t year = m_year;
    if (month < 1) {
        year = addYears(year, -((12 - month) / 12));
        month = 12 - (12 - month) % 12;
    } else if (month > 12) {
        year = addYears(year, (month - 1) / 12);
        month = (month - 1) % 12 + 1;
    }
    m_year = int32_t(year);
    m_month = int(month);
    const int length = DaysInMonth(m_month, m_year);
    if (length > 0 && m_day > length) {
        // 31 February spills over into March.
        m_day -= length;
        if (++m_month > 12) {
            m_month = 1;
            m_year = int32_t(addYears(m_year, 1));
        }
    }
    toDayNumber();
    return *this;
}

CDate& CDate::AddYears(int n)
{
    m_year = int32_t(addYears(m_year, n));
    toDayNumber();
    fromDayNumber();
    return *this;
}

CDate CDate::operator++(int)
{
    CDate before(*this);
    AddDays(1);
    return before;
}

CDate CDate::operator--(int)
{
    CDate before(*this);
    AddDays(-1);
    return before;
}

bool CDate::IsLeapYear(int year)
{
    // The Julian rule also holds for the proleptic years before Christ, counted with a year 0.
    const int64_t y = astronomicalYear(year);
    if (year < 1582)
        return floorMod(y, 4) == 0;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int CDate::DaysInMonth(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int CDate::DayOfYear() const
{
    return int(m_dayNumber - CDate(1, 1, m_year).m_dayNumber + 1);
}

int CDate::WeekOfMonth() const
{
    return (CDate(m_month, 1, m_year).m_weekday + m_day - m_weekday - 1) / 7 + 1;
}

int CDate::WeekOfYear() const
{
    return DayOfYear() / 7 + 1;
}

CDate CDate::FirstDayOfMonth() const
{
    return CDate(m_month, 1, m_year);
}

CDate CDate::LastDayOfMonth() const
{
    return FirstDayOfMonth().AddMonths(1).AddDays(-1);
}

CDate CDate::FirstDayOfYear() const
{
    return CDate(1, 1, m_year);
}

CDate CDate::LastDayOfYear() const
{
    return CDate(1, 1, int32_t(addYears(m_year, 1))).AddDays(-1);
}

CDate CDate::Today()
{
    const QDate today = QDate::currentDate();
    return CDate(today.month(), today.day(), today.year());
}

CDate& CDate::SetToday()
{
    return *this = Today();
}

CDate& CDate::SetDate(int month, int day, int year)
{
    if (year >= 10000 || year < -kMaxYear)
        year = 0;
    m_month = month;
    m_year = year;
    const int length = DaysInMonth(month, year);
    m_day = std::min(day, length > 0 ? length : day);
    toDayNumber();
    return *this;
}

bool CDate::IsDST() const
{
    const int start = g_dstStart.load();
    const int end = g_dstEnd.load();
    CDate first(start >> 8, start & 0xFF, m_year);
    first.AddDays(8 - first.m_weekday); // the next Sunday, a week on when it is one
    CDate last(end >> 8, end & 0xFF, m_year);
    last.AddDays(-(last.m_weekday - 1)); // the Sunday on or before
    return first.m_dayNumber <= m_dayNumber && m_dayNumber < last.m_dayNumber;
}

QString CDate::Format() const
{
    return Format(g_defaultFormat.load());
}

QString CDate::Format(int kind) const
{
    const bool valid = m_month >= 1 && m_month <= 12 && m_day >= 1 && m_weekday >= 1 && m_weekday <= 7;
    const unsigned flags = g_formatFlags.load();
    const int64_t absYear = m_year < 0 ? -int64_t(m_year) : int64_t(m_year);
    auto monthName = [&] {
        const QString name = MonthName(m_month);
        return (flags & DATE_ABBR) ? name.left(3) : name;
    };
    const QString bce = m_year < 0 ? QStringLiteral(" B.C.E.") : QString();
    switch (kind) {
    case DAY:
        return valid ? WeekdayName(m_weekday) : QStringLiteral("invalid day");
    case MONTH:
        return valid ? MonthName(m_month) : QStringLiteral("invalid month");
    case FULL:
        if (!valid)
            return QStringLiteral("invalid date");
        return WeekdayName(m_weekday) + QStringLiteral(", ") + monthName() + u' ' + QString::number(m_day) +
               QStringLiteral(", ") + QString::number(absYear) + bce;
    case EUROPEAN:
        if (!valid)
            return QStringLiteral("invalid date");
        return QString::number(m_day) + u' ' + monthName() + u' ' + QString::number(absYear) + bce;
    case MDY:
    default: {
        if (!valid)
            return QStringLiteral("invalid date");
        const int64_t year = (flags & NO_CENTURY) && m_year > 1899 ? m_year % 100 : absYear;
        return QString::number(m_month) + u'/' + QString::number(m_day) + u'/' +
               QStringLiteral("%1").arg(year, 2, 10, QLatin1Char('0'));
    }
    }
}

void CDate::parse(const QString& input)
{
    const QString text = input.trimmed();
    if (text.compare(QLatin1String("TODAY"), Qt::CaseInsensitive) == 0) {
        SetToday();
        return;
    }
    int64_t month = 0, day = 0, year = 0;
    bool ok = false;
    qsizetype pos = 0;
    if (!text.isEmpty() && text[0].isLetter()) {
        // "Friday, March 5, 1999": the weekday is skipped.
        readWord(text, pos);
        month = monthOfPrefix(readWord(text, pos));
        skipSpaces(text, pos);
        if (readNumber(text, pos, day)) {
            skipSpaces(text, pos);
            if (pos < text.size() && text[pos] == u',')
                ++pos;
            skipSpaces(text, pos);
            ok = readNumber(text, pos, year);
        }
    } else {
        qsizetype probe = 0;
        const QString first = readWord(text, probe);
        skipSpaces(text, probe);
        if (allDigits(first) && probe < text.size() && text[probe].isLetter()) {
            // "5 March 1999"
            readNumber(text, pos, day);
            month = monthOfName(readWord(text, pos));
            skipSpaces(text, pos);
            ok = readNumber(text, pos, year);
        } else {
            // "3/5/1999" or "3-5-1999"
            auto separator = [&] {
                skipSpaces(text, pos);
                if (pos < text.size() && (text[pos] == u'/' || text[pos] == u'-')) {
                    ++pos;
                    skipSpaces(text, pos);
                    return true;
                }
                return false;
            };
            ok = readNumber(text, pos, month) && separator() && readNumber(text, pos, day) && separator() &&
                 readNumber(text, pos, year);
        }
    }
    // Anything after the year (" B.C.E.") means a year before Christ.
    if (ok && !text.mid(pos).trimmed().isEmpty())
        year = -year;
    if (!ok || month < 1 || month > 12 || day < 1 || year == 0 || day > DaysInMonth(int(month), int(year))) {
        month = day = year = 0;
    }
    m_month = int(month);
    m_day = int(day);
    m_year = int32_t(year);
    toDayNumber();
}

void CDate::SetDefaultFormat(int kind)
{
    g_defaultFormat.store(kind);
}

int CDate::GetDefaultFormat()
{
    return g_defaultFormat.load();
}

void CDate::SetFormatFlags(unsigned flags)
{
    g_formatFlags.store(flags);
}

unsigned CDate::GetFormatFlags()
{
    return g_formatFlags.load();
}

void CDate::SetFormatFlag(unsigned flag, bool on)
{
    if (on)
        g_formatFlags.fetch_or(flag);
    else
        g_formatFlags.fetch_and(~flag);
}

int CDate::SetDSTStart(int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    g_dstStart.store(month * 256 + day);
    return 1;
}

int CDate::SetDSTEnd(int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    g_dstEnd.store(month * 256 + day);
    return 1;
}

int CDate::GetDSTStart()
{
    return g_dstStart.load();
}

int CDate::GetDSTEnd()
{
    return g_dstEnd.load();
}

QString CDate::WeekdayName(int weekday)
{
    return weekday >= 1 && weekday <= 7 ? QString::fromLatin1(kWeekdays[weekday - 1]) : QString();
}

QString CDate::MonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1]) : QString();
}

} // namespace nb
