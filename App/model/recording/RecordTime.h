#pragma once
class QDateTime;

namespace nb {

// Time stamps of recorded records: OLE dates, days since 30 December 1899 (local time) with the
// time of day as the fraction.
double RecordTimeFromDateTime(const QDateTime& time);
// The local date and time of a stamp, to the millisecond; an invalid QDateTime for a stamp that
// is not a finite number within the years 100 to 9999.
QDateTime DateTimeFromRecordTime(double stamp);
// The current local time in whole seconds, as the samplers stamp their records.
double CurrentRecordTime();

} // namespace nb
