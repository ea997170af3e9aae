#pragma once
#include "BaseDialog.h"

#include <functional>

class QLabel;
class QSpinBox;

namespace nb {

// The data-logging parameters ("Datenaufzeichnung - Parameter"): the sampling rate in seconds
// (1 to 120) and the time span in minutes (1 to 32767), with the storage the buffers need for
// them worked out while they are edited.
class CDataLoggingParamsDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 286,
        IDC_RATE = 113,
        IDC_SPAN = 112,
        IDC_SIZE = 1085,
    };
    // kB the buffers need for a rate (s) and a span (min).
    using SizeEstimate = std::function<int(int rate, int minutes)>;

    CDataLoggingParamsDlg(int rate, int minutes, SizeEstimate estimate, QWidget* parent = nullptr);

    int GetRate() const;
    int GetMinutes() const;
    // The size text shown ("%d kB").
    QString GetSizeText() const;

protected:
    bool OnInitDialog() override;

private:
    void UpdateSize();

    SizeEstimate m_estimate;
    QSpinBox* m_rate = nullptr;
    QSpinBox* m_minutes = nullptr;
    QLabel* m_size = nullptr;
};

} // namespace nb
