#pragma once
#include "recording/RecordingBufferInfo.h"

#include <QString>

namespace nb {

// The data-logging values of the product key in the registry: the rate and the history the
// ring buffers hold, both in seconds, and the switches the document reads at open and close.
// Read from the application settings in force for the model; without any, the defaults.
inline constexpr int defaultDataLoggingRate = 2;   // DataLoggingRate
inline constexpr int defaultDataLoggingTime = 300; // DataLoggingTime

// DataLoggingRate and DataLoggingTime; either output may be null. A value of 0 or below is
// taken as 1, so no recorder ever divides by it or spins.
void GetDataLoggingSettings(int* rate, int* time);
// Writes both values; false when a write failed (or no settings are in force).
bool SetDataLoggingSettings(int rate, int time);
// A data-logging buffer description: all zero, then interval = rate and span = time.
void InitDataLoggingBufferInfo(RecordingBufferInfo& info);

// DataLoggingAutostart (default 0): start the sampler when a plant opens.
bool IsDataLoggingAutostart();
// DataLoggingAutosave (default 0) and DataLoggingAutosaveFile (default empty): save the
// recording when a plant closes, and where.
bool IsDataLoggingAutosave();
QString GetDataLoggingAutosaveFile();

} // namespace nb
