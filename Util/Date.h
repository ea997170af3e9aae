#pragma once
#include <QString>

#include <cstdint>

namespace nb {

// A calendar date kept as a day number (the Julian day number minus 1), with the Julian
// calendar before and the Gregorian calendar from 15 October 1582 on. Years before Christ are
// negative; there is no year 0 (-1 is 1 B.C.E., a Julian leap year).
//
// The day number and the calendar fields are kept in step by every operation that changes
// the date; only the (month, day, year) constructor keeps the fields as given.
class CDate {
public:
    // Format kinds.
    enum : int {
        MDY = 0,      // 3/5/1999
        DAY = 1,      // Friday
        MONTH = 2,    // March
        FULL = 3,     // Friday, March 5, 1999
        EUROPEAN = 4, // 5 March 1999
    };
    // Format flags.
    enum : unsigned {
        NO_CENTURY = 0x02, // two-digit years in the numeric style (years after 1899)
        DATE_ABBR = 0x04,  // month names cut to three letters
    };
    // The first Gregorian day.
    static constexpr int32_t kFirstGregorianDay = 2299160;

    struct Record {
        uint8_t day = 0;
        uint8_t month = 0;
        int32_t year = 0;
    };

    // All fields 0 (an invalid date).
    CDate();
    explicit CDate(int32_t dayNumber);
    // The fields as given; the day number and weekday follow from them.
    CDate(int month, int day, int year);
    // "TODAY", "3/5/1999", "3-5-1999", "Friday, March 5, 1999", "5 March 1999", with an
    // optional " B.C.E." after the year; anything else gives an invalid date.
    explicit CDate(const QString& text);
    explicit CDate(const Record& record);
    CDate(const CDate&) = default;
    CDate& operator=(const CDate&) = default;
    virtual ~CDate() = default;

    int32_t GetDayNumber() const { return m_dayNumber; }
    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    // 1 Sunday to 7 Saturday.
    int GetWeekday() const { return m_weekday; }
    Record GetRecord() const;
    // Month 1 to 12, day 1 to the month's length and a known weekday.
    bool IsValid() const;

    CDate& AddDays(int32_t n);
    CDate& AddWeeks(int32_t n);
    // 31 March minus one month is 3 March in a common year: the day spills into the next month.
    CDate& AddMonths(int n);
    // The month and day stay; 29 February in a common year spills into 1 March.
    CDate& AddYears(int n);

    CDate& operator+=(int32_t n) { return AddDays(n); }
    CDate& operator-=(int32_t n) { return AddDays(-n); }
    CDate operator+(int32_t n) const { return CDate(*this).AddDays(n); }
    CDate operator-(int32_t n) const { return CDate(*this).AddDays(-n); }
    // The difference in days.
    int64_t operator-(const CDate& other) const { return int64_t(m_dayNumber) - other.m_dayNumber; }
    CDate& operator++() { return AddDays(1); }
    CDate operator++(int);
    CDate& operator--() { return AddDays(-1); }
    CDate operator--(int);

    bool IsBefore(const CDate& other) const { return m_dayNumber < other.m_dayNumber; }
    bool operator==(const CDate& other) const { return m_dayNumber == other.m_dayNumber; }
    bool operator!=(const CDate& other) const { return m_dayNumber != other.m_dayNumber; }
    bool operator<(const CDate& other) const { return m_dayNumber < other.m_dayNumber; }
    bool operator<=(const CDate& other) const { return m_dayNumber <= other.m_dayNumber; }
    bool operator>(const CDate& other) const { return m_dayNumber > other.m_dayNumber; }
    bool operator>=(const CDate& other) const { return m_dayNumber >= other.m_dayNumber; }

    bool IsLeapYear() const { return IsLeapYear(m_year); }
    static bool IsLeapYear(int year);
    // The length of the date's month; 0 for a month outside 1 to 12.
    int DaysInMonth() const { return DaysInMonth(m_month, m_year); }
    static int DaysInMonth(int month, int year);
    // 1 for 1 January.
    int DayOfYear() const;
    int WeekOfMonth() const;
    int WeekOfYear() const;
    CDate FirstDayOfMonth() const;
    CDate LastDayOfMonth() const;
    CDate FirstDayOfYear() const;
    CDate LastDayOfYear() const;

    // Today's local date.
    static CDate Today();
    CDate& SetToday();
    // The day is cut to the month's length; a year of 10000 or more is taken as 0.
    CDate& SetDate(int month, int day, int year);

    // Inside the daylight-saving window of the date's year: from the first Sunday after the
    // start day up to, not including, the last Sunday on or before the end day.
    bool IsDST() const;

    // The date in the default kind, or in the given kind.
    QString Format() const;
    QString Format(int kind) const;

    // Library-wide settings.
    static void SetDefaultFormat(int kind);
    static int GetDefaultFormat();
    static void SetFormatFlags(unsigned flags);
    static unsigned GetFormatFlags();
    static void SetFormatFlag(unsigned flag, bool on);
    // Month 1 to 12 and day 1 to 31, else 0 and nothing changes.
    static int SetDSTStart(int month, int day);
    static int SetDSTEnd(int month, int day);
    // month * 256 + day.
    static int GetDSTStart();
    static int GetDSTEnd();

    static QString WeekdayName(int weekday);
    static QString MonthName(int month);

private:
    void fromDayNumber();
    void toDayNumber();
    void setWeekday();
    void parse(const QString& text);

    int32_t m_dayNumber = 0;
    int32_t m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_weekday = 0;
};

} // namespace nb
