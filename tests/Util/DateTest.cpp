#include "Date.h"

#include <QCalendar>
#include <QDate>

#include <gtest/gtest.h>

using namespace nb;

namespace {

struct Ymd {
    int month, day, year;
};

void expectDate(const CDate& d, Ymd e, const std::string& what = {})
{
    EXPECT_EQ(d.GetMonth(), e.month) << what;
    EXPECT_EQ(d.GetDay(), e.day) << what;
    EXPECT_EQ(d.GetYear(), e.year) << what;
}

// Library-wide format and daylight-saving settings back to their start values.
class DateSettings : public ::testing::Test {
protected:
    void TearDown() override
    {
        CDate::SetDefaultFormat(CDate::MDY);
        CDate::SetFormatFlags(0);
        CDate::SetDSTStart(4, 1);
        CDate::SetDSTEnd(10, 31);
    }
};

} // namespace

TEST(Date, DayNumbersAcrossTheCalendarSwitch)
{
    const CDate lastJulian(10, 4, 1582);
    const CDate firstGregorian(10, 15, 1582);
    EXPECT_EQ(firstGregorian.GetDayNumber(), 2299160);
    EXPECT_EQ(lastJulian.GetDayNumber(), 2299159);
    expectDate(lastJulian + 1, {10, 15, 1582});
    expectDate(firstGregorian - 1, {10, 4, 1582});
    EXPECT_EQ(firstGregorian.GetWeekday(), 6); // Friday
    EXPECT_EQ(lastJulian.GetWeekday(), 5);     // Thursday
    EXPECT_EQ(CDate(1, 1, 2000).GetWeekday(), 7);
    EXPECT_EQ(CDate(1, 1, 2000).GetDayNumber(), 2451544);
}

// Every day of the proleptic range against Qt's own Julian and Gregorian calendars.
TEST(Date, AgreesWithJulianAndGregorianCalendars)
{
    const QCalendar julian(QCalendar::System::Julian);
    const QCalendar gregorian(QCalendar::System::Gregorian);
    const int32_t first = CDate(1, 1, -4713).GetDayNumber();
    const int32_t last = CDate(12, 31, 9999).GetDayNumber();
    EXPECT_EQ(first, -1);
    int failures = 0;
    CDate previous(first - 1);
    for (int32_t n = first; n <= last && failures < 10; ++n) {
        const CDate d(n);
        const QDate q = QDate::fromJulianDay(qint64(n) + 1);
        const QCalendar::YearMonthDay ymd = (n >= CDate::kFirstGregorianDay ? gregorian : julian).partsFromDate(q);
        const CDate back(d.GetMonth(), d.GetDay(), d.GetYear());
        const bool ok = d.GetYear() == ymd.year && d.GetMonth() == ymd.month && d.GetDay() == ymd.day &&
                        back.GetDayNumber() == n && d.GetWeekday() == q.dayOfWeek() % 7 + 1 && d.IsValid() &&
                        d - previous == 1;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "day " << n << ": " << d.Format().toStdString() << " expected " << ymd.month << "/"
                          << ymd.day << "/" << ymd.year;
        }
        previous = d;
    }
}

TEST(Date, AddMonthsSpillsAndWrapsYears)
{
    struct Case {
        Ymd from;
        int months;
        Ymd to;
    } cases[] = {
        {{3, 31, 2001}, -1, {3, 3, 2001}},  // 31 February spills over
        {{1, 31, 2000}, 1, {3, 2, 2000}},
        {{12, 15, 1999}, 1, {1, 15, 2000}},
        {{12, 15, 1999}, -12, {12, 15, 1998}},
        {{12, 15, 1999}, -23, {1, 15, 1998}},
        {{12, 15, 1999}, -24, {12, 15, 1997}},
        {{1, 15, 1999}, 25, {2, 15, 2001}},
        {{3, 15, 2001}, 0, {3, 15, 2001}},
        {{1, 15, 1}, -1, {12, 15, -1}},     // no year 0
        {{12, 15, -1}, 1, {1, 15, 1}},
        {{3, 31, 2001}, -1 - 12 * 1000, {3, 3, 1001}},
    };
    for (const Case& c : cases) {
        CDate d(c.from.month, c.from.day, c.from.year);
        d.AddMonths(c.months);
        const std::string what = std::to_string(c.from.month) + "/" + std::to_string(c.from.day) + "/" +
                                 std::to_string(c.from.year) + " + " + std::to_string(c.months);
        expectDate(d, c.to, what);
        EXPECT_EQ(d.GetDayNumber(), CDate(c.to.month, c.to.day, c.to.year).GetDayNumber()) << what;
        EXPECT_EQ(d.GetWeekday(), CDate(c.to.month, c.to.day, c.to.year).GetWeekday()) << what;
    }
}

TEST(Date, AlarmCleanupCutoff)
{
    // Today one month back and one day on.
    expectDate(CDate(3, 15, 2001).AddMonths(-1).AddDays(1), {2, 16, 2001});
    expectDate(CDate(3, 31, 2001).AddMonths(-1).AddDays(1), {3, 4, 2001});
    EXPECT_TRUE(CDate(2, 15, 2001).IsBefore(CDate(2, 16, 2001)));
    EXPECT_FALSE(CDate(2, 16, 2001).IsBefore(CDate(2, 16, 2001)));
}

TEST(Date, DaysWeeksYearsAndOperators)
{
    CDate d(2, 29, 2000);
    d.AddYears(1);
    expectDate(d, {3, 1, 2001});
    expectDate(CDate(2, 29, 2000).AddYears(4), {2, 29, 2004});
    expectDate(CDate(6, 1, -1).AddYears(1), {6, 1, 1});
    expectDate(CDate(6, 1, 2).AddYears(-2), {6, 1, -1});
    expectDate(CDate(12, 25, 2000).AddWeeks(2), {1, 8, 2001});
    expectDate(CDate(3, 1, 2000).AddDays(-1), {2, 29, 2000});
    expectDate(CDate(3, 1, 1900).AddDays(-1), {2, 28, 1900});

    CDate x(1, 1, 2000);
    EXPECT_EQ(CDate(12, 31, 2000) - x, 365);
    EXPECT_EQ(x - CDate(12, 31, 2000), -365);
    expectDate(x++, {1, 1, 2000});
    expectDate(x, {1, 2, 2000});
    expectDate(--x, {1, 1, 2000});
    expectDate(x--, {1, 1, 2000});
    expectDate(x, {12, 31, 1999});
    x += 31;
    expectDate(x, {1, 31, 2000});
    x -= 30;
    expectDate(x, {1, 1, 2000});
    EXPECT_TRUE(x == CDate(1, 1, 2000));
    EXPECT_TRUE(x != CDate(1, 2, 2000));
    EXPECT_TRUE(x < CDate(1, 2, 2000) && x <= CDate(1, 1, 2000));
    EXPECT_TRUE(CDate(1, 2, 2000) > x && x >= CDate(12, 31, 1999));

    // Far beyond the calendar's range the day number saturates instead of wrapping.
    CDate far(1, 1, 2000);
    far.AddDays(INT32_MAX).AddDays(INT32_MAX);
    EXPECT_EQ(far.GetDayNumber(), INT32_MAX);
}

TEST(Date, LeapYearsAndMonthLengths)
{
    struct Case {
        int year;
        bool leap;
    } cases[] = {{1900, false}, {2000, true}, {1500, true}, {1582, false}, {1600, true}, {2001, false},
                 {2004, true},  {1700, false}, {-1, true},  {-5, true},    {-4, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CDate::IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(CDate::DaysInMonth(2, 2000), 29);
    EXPECT_EQ(CDate::DaysInMonth(2, 1900), 28);
    EXPECT_EQ(CDate::DaysInMonth(4, 2001), 30);
    EXPECT_EQ(CDate::DaysInMonth(13, 2001), 0);
    EXPECT_EQ(CDate(2, 10, 1500).DaysInMonth(), 29);
}

TEST(Date, CalendarQuestions)
{
    const CDate d(3, 5, 1999); // a Friday; March 1999 begins on a Monday
    EXPECT_EQ(d.GetWeekday(), 6);
    EXPECT_EQ(d.DayOfYear(), 64);
    EXPECT_EQ(CDate(1, 1, 1999).DayOfYear(), 1);
    EXPECT_EQ(CDate(12, 31, 2000).DayOfYear(), 366);
    EXPECT_EQ(d.WeekOfMonth(), 1);
    EXPECT_EQ(CDate(3, 7, 1999).WeekOfMonth(), 2); // Sunday starts the second week
    EXPECT_EQ(CDate(3, 31, 1999).WeekOfMonth(), 5);
    EXPECT_EQ(d.WeekOfYear(), 64 / 7 + 1);
    expectDate(d.FirstDayOfMonth(), {3, 1, 1999});
    expectDate(d.LastDayOfMonth(), {3, 31, 1999});
    expectDate(CDate(2, 10, 2000).LastDayOfMonth(), {2, 29, 2000});
    expectDate(CDate(12, 10, 2000).LastDayOfMonth(), {12, 31, 2000});
    expectDate(d.FirstDayOfYear(), {1, 1, 1999});
    expectDate(d.LastDayOfYear(), {12, 31, 1999});
    expectDate(CDate(5, 5, -1).LastDayOfYear(), {12, 31, -1});

    const CDate::Record r = d.GetRecord();
    EXPECT_EQ(r.day, 5);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.year, 1999);
    EXPECT_EQ(CDate(r).GetDayNumber(), d.GetDayNumber());
    EXPECT_EQ(CDate(CDate(r)).GetWeekday(), 6);
}

TEST(Date, SetDateCutsTheDayAndTodayIsLocal)
{
    CDate d;
    EXPECT_EQ(d.GetMonth(), 0);
    EXPECT_FALSE(d.IsValid());
    expectDate(d.SetDate(2, 31, 2001), {2, 28, 2001});
    EXPECT_EQ(d.GetDayNumber(), CDate(2, 28, 2001).GetDayNumber());
    expectDate(d.SetDate(4, 31, 2000), {4, 30, 2000});
    EXPECT_EQ(d.SetDate(1, 1, 10000).GetYear(), 0);

    const QDate before = QDate::currentDate();
    const CDate today(QStringLiteral("tOdAy"));
    CDate set;
    set.SetToday();
    const QDate after = QDate::currentDate();
    if (before == after) {
        expectDate(today, {before.month(), before.day(), before.year()});
        expectDate(set, {before.month(), before.day(), before.year()});
        expectDate(CDate::Today(), {before.month(), before.day(), before.year()});
    }
}

TEST(Date, ParsesTheThreeStyles)
{
    struct Case {
        const char* text;
        Ymd expected; // all 0: invalid
    } cases[] = {
        {"3/5/1999", {3, 5, 1999}},
        {"3-5-1999", {3, 5, 1999}},
        {" 12 / 31 / 2000 ", {12, 31, 2000}},
        {"2/29/2000", {2, 29, 2000}},
        {"1/5/44 B.C.E.", {1, 5, -44}},
        {"3/5/99", {3, 5, 99}}, // years as written
        {"Friday, March 5, 1999", {3, 5, 1999}},
        {"friday, MARCH 5, 1999", {3, 5, 1999}},
        {"Fri, Mar 5, 1999", {3, 5, 1999}},
        {"Monday, January 5, 44 B.C.E.", {1, 5, -44}},
        {"5 March 1999", {3, 5, 1999}},
        {"15 march 1999", {3, 15, 1999}},
        {"31 December 1999", {12, 31, 1999}},
        {"5 Mar 1999", {3, 5, 1999}},
        {"5 March 44 B.C.E.", {3, 5, -44}},
        // invalid
        {"2/30/2001", {0, 0, 0}},
        {"2/29/2001", {0, 0, 0}},
        {"13/1/2001", {0, 0, 0}},
        {"0/1/2001", {0, 0, 0}},
        {"1/0/2001", {0, 0, 0}},
        {"1/1/0", {0, 0, 0}},
        {"3/5", {0, 0, 0}},
        {"351999", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"March 5, 1999", {0, 0, 0}}, // the first word is taken for the weekday
        {"Friday, Mrz 5, 1999", {0, 0, 0}},
        {"5 Marsch 1999", {0, 0, 0}},
        {"1/1/99999999999999999999", {0, 0, 0}},
        {"Friday, March x, 1999", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const CDate d(QString::fromLatin1(c.text));
        expectDate(d, c.expected, c.text);
        EXPECT_EQ(d.IsValid(), c.expected.month != 0) << c.text;
        if (c.expected.month != 0) {
            EXPECT_EQ(d.GetDayNumber(), CDate(c.expected.month, c.expected.day, c.expected.year).GetDayNumber())
                << c.text;
        } else {
            EXPECT_EQ(d.Format(), QString("invalid date")) << c.text;
        }
    }
}

TEST_F(DateSettings, FormatsInEveryKind)
{
    const CDate d(3, 5, 1999);
    struct Case {
        int kind;
        unsigned flags;
        const char* text;
    } cases[] = {
        {CDate::MDY, 0, "3/5/1999"},
        {CDate::MDY, CDate::NO_CENTURY, "3/5/99"},
        {CDate::DAY, 0, "Friday"},
        {CDate::MONTH, CDate::DATE_ABBR, "March"},
        {CDate::FULL, 0, "Friday, March 5, 1999"},
        {CDate::FULL, CDate::DATE_ABBR, "Friday, Mar 5, 1999"},
        {CDate::EUROPEAN, 0, "5 March 1999"},
        {CDate::EUROPEAN, CDate::DATE_ABBR | CDate::NO_CENTURY, "5 Mar 1999"},
    };
    for (const Case& c : cases) {
        CDate::SetFormatFlags(c.flags);
        EXPECT_EQ(d.Format(c.kind), QString(c.text)) << c.text;
        // What the formatter writes, the parser reads back.
        if (c.kind == CDate::FULL || c.kind == CDate::EUROPEAN || (c.kind == CDate::MDY && c.flags == 0)) {
            EXPECT_EQ(CDate(d.Format(c.kind)).GetDayNumber(), d.GetDayNumber()) << c.text;
        }
    }
    CDate::SetFormatFlags(CDate::NO_CENTURY);
    EXPECT_EQ(CDate(1, 2, 2005).Format(CDate::MDY), QString("1/2/05"));
    EXPECT_EQ(CDate(1, 2, 1850).Format(CDate::MDY), QString("1/2/1850"));
    CDate::SetFormatFlags(0);
    EXPECT_EQ(CDate(1, 2, 5).Format(CDate::MDY), QString("1/2/05"));

    const CDate bc(1, 5, -44);
    EXPECT_EQ(bc.Format(CDate::MDY), QString("1/5/44"));
    EXPECT_EQ(bc.Format(CDate::EUROPEAN), QString("5 January 44 B.C.E."));
    EXPECT_EQ(CDate(bc.Format(CDate::FULL)).GetDayNumber(), bc.GetDayNumber());

    CDate::SetDefaultFormat(CDate::FULL);
    EXPECT_EQ(d.Format(), QString("Friday, March 5, 1999"));
    CDate::SetFormatFlag(CDate::DATE_ABBR, true);
    EXPECT_EQ(CDate::GetFormatFlags(), unsigned(CDate::DATE_ABBR));
    CDate::SetFormatFlag(CDate::DATE_ABBR, false);
    EXPECT_EQ(CDate::GetFormatFlags(), 0u);

    const CDate invalid;
    EXPECT_EQ(invalid.Format(CDate::MDY), QString("invalid date"));
    EXPECT_EQ(invalid.Format(CDate::DAY), QString("invalid day"));
    EXPECT_EQ(invalid.Format(CDate::MONTH), QString("invalid month"));
    EXPECT_EQ(invalid.Format(CDate::FULL), QString("invalid date"));
    EXPECT_EQ(invalid.Format(CDate::EUROPEAN), QString("invalid date"));
}

TEST_F(DateSettings, DaylightSavingWindow)
{
    // 2001: 1 April is a Sunday, so the window opens on 8 April; 31 October is a Wednesday,
    // so it closes on Sunday 28 October.
    struct Case {
        Ymd date;
        bool inside;
    } cases[] = {{{4, 7, 2001}, false}, {{4, 8, 2001}, true},  {{7, 1, 2001}, true},
                 {{10, 27, 2001}, true}, {{10, 28, 2001}, false}, {{12, 1, 2001}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CDate(c.date.month, c.date.day, c.date.year).IsDST(), c.inside)
            << c.date.month << "/" << c.date.day;

    EXPECT_EQ(CDate::SetDSTStart(3, 25), 1);
    EXPECT_EQ(CDate::SetDSTEnd(10, 25), 1);
    EXPECT_EQ(CDate::GetDSTStart(), 3 * 256 + 25);
    // 2001: 25 March is a Sunday (window from 1 April), 25 October a Thursday (to 21 October).
    EXPECT_FALSE(CDate(3, 31, 2001).IsDST());
    EXPECT_TRUE(CDate(4, 1, 2001).IsDST());
    EXPECT_TRUE(CDate(10, 20, 2001).IsDST());
    EXPECT_FALSE(CDate(10, 21, 2001).IsDST());

    for (auto [m, d] : {std::pair{0, 1}, {13, 1}, {3, 0}, {3, 32}}) {
        EXPECT_EQ(CDate::SetDSTStart(m, d), 0);
        EXPECT_EQ(CDate::SetDSTEnd(m, d), 0);
    }
    EXPECT_EQ(CDate::GetDSTStart(), 3 * 256 + 25);
    EXPECT_EQ(CDate::GetDSTEnd(), 10 * 256 + 25);
}
