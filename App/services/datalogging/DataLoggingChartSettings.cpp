/*
 * Loads and saves the chart's axis settings through the installed model settings, and turns them
 * into axis ranges. Stamps count in days, so a number of seconds is divided by 86400 before it
 * meets them. Load starts from the defaults and repairs any value that is missing or out of range.
 * The range functions choose between the settings, the recording's extent and a value's own
 * limits.
 */
#include "datalogging/DataLoggingChartSettings.h"

#include "AppSettings.h"
#include "recording/LineAttributes.h"
#include "recording/RecordTime.h"
#include "tree/ModelSettings.h"
#include "values/BaseValue.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace nb {

namespace {

constexpr double secondsPerDay = 86400.0;

const QString xSettingName = QStringLiteral("DataLoggingXSetting");
const QString xStartName = QStringLiteral("DataLoggingXStartDATE");
const QString xEndName = QStringLiteral("DataLoggingXEndDATE");
const QString lastNName = QStringLiteral("LastNSeconds");
const QString ySettingName = QStringLiteral("DataLoggingYSetting");
const QString yStartName = QStringLiteral("DataLoggingYStart");
const QString yEndName = QStringLiteral("DataLoggingYEnd");

} // namespace

void DataLoggingChartSettings::Load()
{
    *this = DataLoggingChartSettings();
    const CAppSettings* settings = CModelSettings::Installed();
    if (!settings)
        return;
    xSetting = settings->GetRegInt(xSettingName, int(X_LAST_SECONDS));
    // An unknown stored X setting falls back to X_LAST_SECONDS.
    if (xSetting < X_FULL || xSetting > X_LAST_SECONDS)
        xSetting = X_LAST_SECONDS;
    lastNSeconds = settings->GetRegInt(lastNName, 300);
    if (lastNSeconds < 1)
        lastNSeconds = 300;
    // Only an exact Y_GIVEN is kept; any other stored number means the value's range.
    ySetting = settings->GetRegInt(ySettingName, int(Y_VALUE_RANGE)) == Y_GIVEN ? Y_GIVEN : Y_VALUE_RANGE;
    yStart = settings->GetRegInt(yStartName, 0);
    yEnd = settings->GetRegInt(yEndName, 800);
    if (xSetting == X_DATES) {
        if (!ParseDate(settings->GetRegString(xStartName), &xDates.start)
            || !ParseDate(settings->GetRegString(xEndName), &xDates.end) || !(xDates.end > xDates.start)) {
            xSetting = X_FULL;
            xDates = ChartRange();
        }
    }
}

bool DataLoggingChartSettings::Save() const
{
    CAppSettings* settings = CModelSettings::Installed();
    if (!settings)
        return false;
    // Every write runs even after one has failed; ok only records that one did.
    bool ok = settings->SetRegDWord(xSettingName, quint32(xSetting));
    // Written in ISO form, which reads the same in every locale; the older locale texts are still read.
    ok = settings->SetRegString(xStartName, FormatIsoDate(xDates.start)) && ok;
    ok = settings->SetRegString(xEndName, FormatIsoDate(xDates.end)) && ok;
    ok = settings->SetRegDWord(lastNName, quint32(lastNSeconds)) && ok;
    ok = settings->SetRegDWord(ySettingName, quint32(ySetting)) && ok;
    ok = settings->SetRegDWord(yStartName, quint32(yStart)) && ok;
    ok = settings->SetRegDWord(yEndName, quint32(yEnd)) && ok;
    return ok;
}

QString DataLoggingChartSettings::FormatDate(double stamp)
{
    const QDateTime time = DateTimeFromRecordTime(stamp);
    return time.isValid() ? QLocale().toString(time, QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}

QString DataLoggingChartSettings::FormatIsoDate(double stamp)
{
    const QDateTime time = DateTimeFromRecordTime(stamp);
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

bool DataLoggingChartSettings::ParseDate(const QString& text, double* stamp)
{
    *stamp = 0;
    const QString trimmed = text.trimmed();
    // The fixed display form is tried first, then the locale's short form, then ISO, so both
    // locale texts and the ISO texts that Save writes can be read.
    QDateTime time = QLocale().toDateTime(trimmed, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (!time.isValid())
        time = QLocale().toDateTime(trimmed, QLocale::ShortFormat);
    if (!time.isValid())
        time = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!time.isValid())
        return false;
    *stamp = RecordTimeFromDateTime(time);
    return true;
}

ChartRange ComputeXRange(int xSetting, double oldest, double newest, double spanSeconds, double lastNSeconds,
                         const ChartRange& dates)
{
    switch (xSetting) {
    case DataLoggingChartSettings::X_DATES:
        return dates;
    case DataLoggingChartSettings::X_LAST_SECONDS: {
        // Example: 300 seconds is about 0.00347 days. With oldest 100.0 and newest 100.01 the
        // range is 100.00653 to 100.01; with newest 100.002 it is 100.0 to 100.00347.
        const double n = lastNSeconds / secondsPerDay;
        if (newest - n >= oldest)
            return {newest - n, newest};
        return {oldest, oldest + n};
    }
    default: {
        // X_FULL and any unknown setting show the whole recording, stretched to at least
        // spanSeconds.
        const double span = spanSeconds / secondsPerDay;
        if (newest - oldest >= span)
            return {oldest, newest};
        return {oldest, oldest + span};
    }
    }
}

ChartRange ComputeCurveYRange(const CLineAttributes& line)
{
    const CBaseValue* value = line.GetValue();
    // Own scale 0 with a value takes the value's limits; any other own scale, or no value, takes
    // the line's scale.
    if (line.GetOwnScale() == 0 && value)
        return {value->GetMin(), value->GetMax()};
    return {double(line.GetScaleMin()), double(line.GetScaleMax())};
}

ChartRange ComputeSingleYRange(int ySetting, int yStart, int yEnd, const CBaseValue* value)
{
    if (ySetting == DataLoggingChartSettings::Y_VALUE_RANGE && value)
        return {value->GetMin(), value->GetMax()};
    return {double(yStart), double(yEnd)};
}

} // namespace nb
