#pragma once
#include "BaseDialog.h"
#include "datalogging/DataLoggingChartSettings.h"

class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace nb {

// The chart's scaling ("Datenaufzeichnung - Skalierung"): the X range (whole recording, given
// dates, last N minutes) and the Y range (the value's range or given numbers). OK checks the
// ranges against each other and against the recorded times; the caller takes the results and
// writes them.
class CDataLoggingScaleDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 239,
        IDC_X_FULL = 1019,
        IDC_X_DATES = 1020,
        IDC_X_LAST = 1023,
        IDC_FROM_DATE = 291,
        IDC_FROM_TIME = 288,
        IDC_TO_DATE = 292,
        IDC_TO_TIME = 289,
        IDC_MINUTES = 290,
        IDC_RECORDED = 1107,
        IDC_Y_VALUE = 1021,
        IDC_Y_GIVEN = 1022,
        IDC_Y_START = 201,
        IDC_Y_END = 203,
        IDC_UNIT_START = 448,
        IDC_UNIT_END = 449,
    };

    // settings: X setting, the current X range as the dates, N and the Y settings of the
    // current mode. hasData: a recording is loaded or the logger runs; without, the given dates
    // cannot be chosen (setting 1 falls back to 0). oldest and newest bound the given dates.
    CDataLoggingScaleDlg(const DataLoggingChartSettings& settings, bool hasData, double oldest, double newest,
                         const QString& unit, QWidget* parent = nullptr);

    // The settings after OK (N in whole minutes as seconds).
    const DataLoggingChartSettings& GetSettings() const { return m_settings; }

    void accept() override;

private:
    double FromStamp() const;
    double ToStamp() const;
    bool Refuse(unsigned textId, QWidget* focus);

    DataLoggingChartSettings m_settings;
    double m_oldest = 0;
    double m_newest = 0;
    QRadioButton* m_xFull = nullptr;
    QRadioButton* m_xDates = nullptr;
    QRadioButton* m_xLast = nullptr;
    QDateEdit* m_fromDate = nullptr;
    QTimeEdit* m_fromTime = nullptr;
    QDateEdit* m_toDate = nullptr;
    QTimeEdit* m_toTime = nullptr;
    QSpinBox* m_minutes = nullptr;
    QRadioButton* m_yValue = nullptr;
    QRadioButton* m_yGiven = nullptr;
    QSpinBox* m_yStart = nullptr;
    QSpinBox* m_yEnd = nullptr;
};

} // namespace nb
