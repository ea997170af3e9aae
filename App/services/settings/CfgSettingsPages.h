#pragma once
#include "BasePropertyPage.h"
#include "settings/CfgSettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace nb {

class CAppSettings;
class CBasePlant;
class CComManager;

// "Allgemeine Einstellungen" of the plant sheet: alarm folder, error help file, driver and its
// settings, autostart of the communication, remote control and visualization polling.
class CCfgSettingsPage : public CBasePropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 304 };
    enum : unsigned {
        IDC_ALARMS = 1064,
        IDC_ALARMS_BROWSE = 1065,
        IDC_HELP_FILE = 1013,
        IDC_HELP_FILE_BROWSE = 1074,
        IDC_DRIVER = 2000,
        IDC_DRIVER_SETTINGS = 1072,
        IDC_AUTOSTART = 1084,
        IDC_REMOTE_CONTROL = 1099,
        IDC_VISUALIZATION = 1100,
    };
    enum : unsigned { IDS_HELP_FILTER = 146, IDS_HELP_EXTENSION = 208 };
    // The entries of the two polling combos: not active, active, off while parametrizing.
    static constexpr unsigned kRemoteControlStrings[3] = {182, 183, 184};
    static constexpr unsigned kVisualizationStrings[3] = {185, 186, 187};

    CCfgSettingsPage(CAppSettings& settings, CComManager* manager, CBasePlant* plant, QWidget* parent = nullptr);

    const CfgGeneralSettings& Values() const { return m_values; }
    CCfgDriverSettings& Drivers() { return m_drivers; }
    void OnDriverSettings();
    void OnBrowseAlarms();
    void OnBrowseHelpFile();
    // False, after saying why, when the plant file could not be written: the sheet stays open.
    bool OnApply() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The page's settings into the plant file; false (told) when it could not be written.
    bool Write();

    CAppSettings& m_settings;
    CBasePlant* m_plant;
    CCfgDriverSettings m_drivers;
    CfgGeneralSettings m_values;
    QLineEdit* m_alarms;
    QLineEdit* m_helpFile;
    QComboBox* m_driver;
    QPushButton* m_driverSettings;
    // The driver entry shown at opening; -1 for none.
    int m_driverAtOpening = -1;
    // The driver name stored when the page opened, which that entry stands for.
    QString m_driverNameAtOpening;
    QComboBox* m_remoteControl;
    QComboBox* m_visualization;
};

// "Serviceeinstellungen" of the plant sheet: buffer sizes and ids, test mode, the pause of
// continued transfers and the title bar. The ids are read again when a plant opens.
class CCfgSettingsServicePage : public CBasePropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 306 };
    enum : unsigned {
        IDC_DATA_BUFFER = 1093,
        IDC_VIS_START = 1013,
        IDC_VIS_COUNT = 1092,
        IDC_TEST_MODE = 1045,
        IDC_ID_CONTROL = 1094,
        IDC_IDLE_SLEEP = 1014,
        IDC_CAPTION = 1095,
        IDC_SHOW_APP_NAME = 1046,
    };

    explicit CCfgSettingsServicePage(CAppSettings& settings, QWidget* parent = nullptr);

    const CfgServiceSettings& Values() const { return m_values; }
    // False, after saying why, when the plant file could not be written: the sheet stays open.
    bool OnApply() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool Write();

    CAppSettings& m_settings;
    CfgServiceSettings m_values;
};

} // namespace nb
