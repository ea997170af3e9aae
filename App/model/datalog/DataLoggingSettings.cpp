/*
 * Reads and writes the data-logging registry values through the settings that
 * CModelSettings::Installed returns, and falls back to the defaults when none are installed. Every
 * function looks the settings up again on each call, so a change of installed settings takes
 * effect at the next read.
 */
#include "datalog/DataLoggingSettings.h"

#include "AppSettings.h"
#include "tree/ModelSettings.h"

#include <algorithm>

namespace nb {

namespace {

const QString rateName = QStringLiteral("DataLoggingRate");
const QString timeName = QStringLiteral("DataLoggingTime");
const QString autostartName = QStringLiteral("DataLoggingAutostart");
const QString autosaveName = QStringLiteral("DataLoggingAutosave");
const QString autosaveFileName = QStringLiteral("DataLoggingAutosaveFile");

int readInt(const QString& name, int defaultValue)
{
    const CAppSettings* settings = CModelSettings::Installed();
    return settings ? settings->GetRegInt(name, defaultValue) : defaultValue;
}

} // namespace

void GetDataLoggingSettings(int* rate, int* time)
{
    // A stored 0 or a negative value becomes 1, so -5 reads as 1; the default of 2 passes
    // unchanged.
    if (rate)
        *rate = std::max(1, readInt(rateName, defaultDataLoggingRate));
    if (time)
        *time = std::max(1, readInt(timeName, defaultDataLoggingTime));
}

bool SetDataLoggingSettings(int rate, int time)
{
    CAppSettings* settings = CModelSettings::Installed();
    if (!settings)
        return false;
    // Both writes are tried even when the first one fails, so a failed rate write does not stop
    // the time from being stored. The cast to quint32 stores -1 as 0xFFFFFFFF.
    const bool rateWritten = settings->SetRegDWord(rateName, quint32(rate));
    const bool timeWritten = settings->SetRegDWord(timeName, quint32(time));
    return rateWritten && timeWritten;
}

void InitDataLoggingBufferInfo(RecordingBufferInfo& info)
{
    // Every other field is reset first, so nothing of an earlier description survives.
    info = RecordingBufferInfo{};
    GetDataLoggingSettings(&info.interval, &info.span);
}

bool IsDataLoggingAutostart()
{
    return readInt(autostartName, 0) != 0;
}

bool IsDataLoggingAutosave()
{
    return readInt(autosaveName, 0) != 0;
}

QString GetDataLoggingAutosaveFile()
{
    const CAppSettings* settings = CModelSettings::Installed();
    return settings ? settings->GetRegString(autosaveFileName) : QString();
}

} // namespace nb
