#pragma once
#include "BaseDialog.h"
#include "shortterm/TriggerSettings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace nb {

class CBaseTool;
class CStsDocument;

// The trigger settings of the short-term storage: the watched device, what triggers (a fault
// value, a recorded value above a limit, or a visualization word compared with an operator),
// the times, the file-name pattern and the storage to expect. Works on a copy of the recorder's
// settings; OK validates (the ranges of the edits first, then device, the mode's choice and the
// file name), writes the two descriptions and hands the copy to the recorder, which writes
// [Trigger]. A refused value keeps the dialog open and stores nothing.
class CStsTriggerDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 318 };
    enum : unsigned {
        IDC_DEVICE = 32962,
        IDC_MODE_ERROR = 1134,
        IDC_MODE_LIMIT = 1135,
        IDC_MODE_OPERATOR = 1136,
        IDC_FAULT_VALUE = 1140,
        IDC_RECORDED_VALUE = 1137,
        IDC_UNIT = 1139,
        IDC_LIMIT = 1138,
        IDC_VISUAL_ID = 1141,
        IDC_OPERATOR = 1144,
        IDC_COMPARAND = 1142,
        IDC_AT_ISSUE = 1145,
        IDC_SAMPLING_RATE = 1014,
        IDC_HOLD_BACK = 1015,
        IDC_FOLLOW_UP = 1016,
        IDC_FILENAME = 1038,
        IDC_STORAGE = 1085,
    };
    enum : unsigned {
        IDS_NO_DEVICE = 222,
        IDS_NO_FAULT_VALUE = 1006,
        IDS_NO_RECORDED_VALUE = 1007,
        IDS_NO_VISUAL_ID = 1008,
        IDS_NO_FILENAME = 1009,
        IDS_FILENAME_WITH_FOLDER = 30167,
        IDS_OPERATOR_FIRST = 2034, // "UND", "<", "<=", ">", ">=", "=" up to 2039
        IDS_VISUAL_ID = 2040,      // "Visual ID: %d"
        IDS_ACTIVATION_ERROR = 2041,
        IDS_ACTIVATION_LIMIT = 2042,
        IDS_ACTIVATION_OPERATOR = 2043,
    };

    explicit CStsTriggerDlg(CStsDocument* document, QWidget* parent = nullptr);

    const TriggerSettings& GetSettings() const { return m_settings; }
    // The expected storage as shown: "%d kB", empty while the times do not read.
    QString GetStorageText() const;

    void accept() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void FillDeviceCombos(bool preselect);
    CBaseTool* SelectedTool() const;
    void UpdateUnit();
    void UpdateStorage();
    void CheckMode(unsigned id);
    bool Validate();

    CStsDocument* m_document;
    TriggerSettings m_settings; // the working copy
    TriggerSettings m_opening;  // the selection the dialog opened with

    QComboBox* m_device;
    QRadioButton* m_modeError;
    QRadioButton* m_modeLimit;
    QRadioButton* m_modeOperator;
    QComboBox* m_faultValue;
    QComboBox* m_recordedValue;
    QLabel* m_unit;
    QLineEdit* m_limit;
    QComboBox* m_visualId;
    QComboBox* m_operator;
    QLineEdit* m_comparand;
    QLineEdit* m_atIssue;
    QLineEdit* m_samplingRate;
    QLineEdit* m_holdBack;
    QLineEdit* m_followUp;
    QLineEdit* m_filename;
    QLabel* m_storage;
    bool m_filling = false;
};

} // namespace nb
