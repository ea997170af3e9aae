#pragma once
#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

namespace nb {

// Time and date texts as the dialogs' edits show them, in German order.

// Which part of a time an edit shows.
enum : int {
    TIME_TEXT_HOURS = 1,         // "%H"
    TIME_TEXT_MINUTES = 2,       // "%M"
    TIME_TEXT_SECONDS = 3,       // "%S"
    TIME_TEXT_HOURS_MINUTES = 4, // "%H:%M"
    TIME_TEXT_FULL = 0,          // "%H:%M:%S" (any other kind as well)
};

// The time of day in the kind's form ("07", "07:05", "07:05:09").
QString FormatTimeText(const QTime& time, int kind);
// A time typed in the kind's form: exactly as many ":" as the form has, then three unsigned
// numbers with the parts the form leaves out taken as 0; hours below 24, minutes and seconds
// below 60. Text after the last number is not looked at.
std::optional<QTime> ParseTimeText(QStringView text, int kind);

// "%d.%m.%y": "01.02.03".
QString FormatDateText(const QDate& date);
// Day, month and year separated by the first two "."; the two-digit year 70 to 99 means 1970
// to 1999 and 00 to 37 means 2000 to 2037; other years fail, and so does a day the month does
// not have.
std::optional<QDate> ParseDateText(QStringView text);

// The month's length; 0 for a month outside 1 to 12.
int DaysInMonth(int month, int year);
// Before 1582 every fourth year; from then on the Gregorian rule.
bool IsLeapYear(int year);

} // namespace nb
