#pragma once
#include "BaseDialog.h"
#include "alarms/AlarmDialogController.h"

class QLabel;
class QPushButton;

namespace nb {

class CAlarmEntryListBox;
class CFileListBox;

// "Alarmverwaltung": the alarm files on the left, the records of the selected file beside them
// with the file's date, and the buttons to print the file and to add a manual entry. The work is
// the controller's; this shows it.
class CAlarmDialog : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 115,
        IDC_FILES = 122,
        IDC_ENTRIES = 215,
        IDC_DATE = 303,
        IDC_PRINT = 118,
        IDC_MANUAL = 547,
    };

    // environment: its askManualText is the manual-entry dialog and its listFiles this dialog's
    // file list unless given.
    explicit CAlarmDialog(CAlarmDialogController::Environment environment, QWidget* parent = nullptr);

    // Fills the file list with the pattern's files; answers them, as the list holds them.
    QStringList FillFileList(const QString& pattern);

    CAlarmDialogController& GetController() { return m_controller; }
    CFileListBox* GetFileList() const { return m_files; }
    CAlarmEntryListBox* GetEntryList() const { return m_entries; }

protected:
    bool OnInitDialog() override;

private:
    void refresh();

    CAlarmDialogController m_controller;
    CFileListBox* m_files;
    CAlarmEntryListBox* m_entries;
    QLabel* m_date;
    QPushButton* m_print;
    bool m_refreshing = false;
};

} // namespace nb
