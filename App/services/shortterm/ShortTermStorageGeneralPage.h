#pragma once
#include "BasePropertyPage.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace nb {

class CStsDocument;

// The general page of the short-term-storage sheet: start and stop the recorder (at once; the
// sheet's OK or Cancel does not undo them), the autostart switch (registry value STSAutostart,
// written when the page's data are taken), a picture of the recorder's state, the watched device
// and the trigger condition, and the trigger settings dialog.
class CShortTermStorageGeneralPage : public CBasePropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 316 };
    enum : unsigned {
        IDC_START = 110,
        IDC_STOP = 120,
        IDC_AUTOSTART = 1132,
        IDC_PICTURE = 1133,
        IDC_DEVICE_TEXT = 1140,
        IDC_ACTIVATION_TEXT = 1141,
        IDC_SETTINGS = 1072,
    };
    enum : unsigned { IDB_RUNNING = 179, IDB_STOPPED = 180 };

    explicit CShortTermStorageGeneralPage(QWidget* parent = nullptr);

    void SetDocument(CStsDocument* document) { m_document = document; }

    void OnStart();
    void OnStop();
    void OnSettings();
    // Buttons and picture after the recorder's state.
    void UpdatePage();
    void OnOK() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void ReadDescriptions();
    bool IsRunning() const;

    CStsDocument* m_document = nullptr;
    int m_autostart = 0;
    QPushButton* m_start;
    QPushButton* m_stop;
    QCheckBox* m_autostartBox;
    QLabel* m_picture;
    QLabel* m_device;
    QLabel* m_activation;
    QPushButton* m_settings;
};

} // namespace nb
