#pragma once
#include <QString>

namespace nb {

class CBaseValue;
class CLineAttributes;

// A range of the chart's axes: times as record stamps (OLE dates, days) or values.
struct ChartRange {
    double start = 0;
    double end = 0;
};

// The X and Y settings of the data-logging chart, kept in the registry under the product key.
// The dates are written as ISO texts ("2026-03-01T10:20:30"); the user's locale's date-time
// texts that older versions wrote are read as well.
struct DataLoggingChartSettings {
    enum XSetting : int { X_FULL = 0, X_DATES = 1, X_LAST_SECONDS = 2 };
    enum YSetting : int { Y_VALUE_RANGE = 0, Y_GIVEN = 1 };

    int xSetting = X_LAST_SECONDS;            // DataLoggingXSetting
    ChartRange xDates;                        // DataLoggingXStartDATE, DataLoggingXEndDATE
    int lastNSeconds = 300;                   // LastNSeconds
    int ySetting = Y_VALUE_RANGE;             // DataLoggingYSetting
    int yStart = 0;                           // DataLoggingYStart
    int yEnd = 800;                           // DataLoggingYEnd

    // Reads the settings in force (defaults where a value is missing or out of range; the
    // dates only with X setting 1, which falls back to 0 when they cannot be read).
    void Load();
    // Writes all seven values; false when a write failed or no settings are in force.
    bool Save() const;

    // "dd.MM.yyyy HH:mm:ss", as shown.
    static QString FormatDate(double stamp);
    // As stored: "yyyy-MM-ddTHH:mm:ss".
    static QString FormatIsoDate(double stamp);
    // 0 and false for a text that is no date.
    static bool ParseDate(const QString& text, double* stamp);
};

// The X range: setting 0 from the oldest point over at least span seconds (to the newest when
// the recording is longer); 1 the given dates; 2 the last N seconds, or the first N from the
// oldest point while the recording is shorter.
ChartRange ComputeXRange(int xSetting, double oldest, double newest, double spanSeconds, double lastNSeconds,
                         const ChartRange& dates);
// The Y range of a curve: its own scale, else its value's range (its scale without a value).
ChartRange ComputeCurveYRange(const CLineAttributes& line);
// The Y range of single-line mode: the given numbers, else the value's range.
ChartRange ComputeSingleYRange(int ySetting, int yStart, int yEnd, const CBaseValue* value);

} // namespace nb
