#pragma once
#include "BaseDialog.h"
#include "alarms/CurrentAlarmsController.h"

class QListWidget;
class QPushButton;

namespace nb {

// "Aktuelle Alarme": the names of the current alarms of the dialog's mask, following every
// change while it is open; the help button shows the selected alarm's topic of the error help.
class CCurrentAlarmsDialog : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 293, IDC_LIST = 223, IDC_ERROR_HELP = 105 };

    CCurrentAlarmsDialog(CAlarmManager* manager, unsigned mask, const CAppSettings* settings, QWidget* parent = nullptr);

    CCurrentAlarmsController& GetController() { return m_controller; }
    QListWidget* GetList() const { return m_list; }
    QPushButton* GetHelpButton() const { return m_help; }

protected:
    bool OnInitDialog() override;

private:
    void refresh();

    CCurrentAlarmsController m_controller;
    QListWidget* m_list;
    QPushButton* m_help;
};

} // namespace nb
