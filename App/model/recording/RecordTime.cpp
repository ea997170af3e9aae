#include "recording/RecordTime.h"

#include <QDateTime>

#include <cmath>

namespace nb {

namespace {

constexpr qint64 msecsPerDay = 24LL * 60 * 60 * 1000;

QDate oleEpoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

double RecordTimeFromDateTime(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const qint64 days = oleEpoch().daysTo(local.date());
    const int msecs = local.time().msecsSinceStartOfDay();
    // Before the epoch the fraction counts forward from the day, as OLE dates do.
    const double fraction = double(msecs) / double(msecsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime DateTimeFromRecordTime(double stamp)
{
    // 1 January 100 and 31 December 9999, the range of OLE dates.
    if (!std::isfinite(stamp) || stamp < -657434.0 || stamp >= 2958466.0)
        return {};
    const double whole = std::trunc(stamp);
    const double fraction = std::fabs(stamp - whole);
    qint64 msecs = qint64(std::llround(fraction * double(msecsPerDay)));
    qint64 days = qint64(whole);
    if (msecs >= msecsPerDay) { // rounding reached the next day
        msecs -= msecsPerDay;
        days += stamp >= 0 ? 1 : -1;
    }
    return QDateTime(oleEpoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

double CurrentRecordTime()
{
    QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    now.setTime(QTime(t.hour(), t.minute(), t.second()));
    return RecordTimeFromDateTime(now);
}

} // namespace nb
