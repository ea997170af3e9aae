#pragma once
#include "BaseDialog.h"
#include "datalogging/DataLoggingController.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nb {

class CCheckButton;
class CDataLoggingGraphView;
class CLineSampleStatic;
class CMenuButton;

// The data-logging dialog ("Datenaufzeichnung"): the chart of the live buffers or of a loaded
// recording, the device and value chosen, the eight curves of multiple-line mode, and the
// buttons of the sampler and the files. The logic is the controller's; this class shows its
// state and asks the user (file names, parameters, scaling, line pens, the curve menu).
class CDataLoggingDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 103,
        IDC_PARAMETERS = 105,
        IDC_PRINT = 108,
        IDC_VALUE = 109,
        IDC_START = 110,
        IDC_SPAN = 112,
        IDC_RATE = 113,
        IDC_LOAD = 114,
        IDC_SAVE = 115,
        IDC_UNLOAD = 116,
        IDC_STOP = 120,
        IDC_STATUS = 391,
        IDC_SCALING = 447,
        IDC_CHART_FRAME = 1066,
        IDC_SINGLE = 1111,
        IDC_MULTIPLE = 1112,
        IDC_CURVE_MENU = 1113,
        IDC_FIRST_CURVE = 3,     // curve buttons 3..10
        IDC_FIRST_SAMPLE = 1122, // line samples 1122..1129
        IDC_DEVICE = 32962,
        IDC_CLOSE = 2,
        IDC_CHART = 101,
        IDR_CURVE_MENU = 173,
        ID_CURVE_INSERT = 32900,
        ID_CURVE_DELETE = 32901,
        ID_CURVE_SETTINGS = 32902,
    };

    explicit CDataLoggingDlg(DataLoggingHost& host, QWidget* parent = nullptr);
    ~CDataLoggingDlg() override;

    CDataLoggingController& Controller() { return m_controller; }
    CDataLoggingGraphView* GetChart() const { return m_chart; }

    // The buttons (after their rights and questions).
    void OnParameters();
    void OnStart();
    void OnStop();
    void OnLoad();
    void OnUnload();
    void OnSave();
    void OnPrint();
    void OnScaling();
    void OnCurveMenu();
    // A command of the curve menu for the checked curve.
    void OnCurveCommand(int command);

    // Shows the controller's state in the controls.
    void UpdateControls();

protected:
    bool OnInitDialog() override;
    void done(int result) override;
    // The file dialogs; an empty name when cancelled. Tests put their own in place.
    virtual QString AskOpenPath(const QString& filter, const QString& folder);
    virtual QString AskSavePath(const QString& filter, const QString& folder);

private:
    void FillCombos();
    QString DataFolder() const;

    CDataLoggingController m_controller;
    CDataLoggingGraphView* m_chart = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_multiple = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_value = nullptr;
    std::array<CCheckButton*, CDataLoggingController::curveCount> m_curves{};
    std::array<CLineSampleStatic*, CDataLoggingController::curveCount> m_samples{};
    CMenuButton* m_curveMenu = nullptr;
    QPushButton* m_parameters = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_unload = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_scaling = nullptr;
    QLineEdit* m_rate = nullptr;
    QLineEdit* m_span = nullptr;
    QLabel* m_status = nullptr;
    bool m_filling = false;
};

} // namespace nb
