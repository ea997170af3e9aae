#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nb {

class CAlarmItem;
class CPrintViewBase;

// What the alarm administration ("Alarmverwaltung") does, without its widgets: the alarm files
// of the alarm folder, the records of the selected one, the print and the manual entries.
//
// Only alarm files ("*.alm", in any case) are listed, sorted by name without regard to case.
// Files are read read-only. A manual entry goes to the selected file, or to today's file when
// none is selected; a selected file of another day whose header is not current (the entry
// would restart and so empty it) or that has no complete header is refused with string 143,
// and nothing is written.
class CAlarmDialogController {
public:
    // Rights: 1 print, 2 manual entry.
    enum : unsigned { RIGHT_PRINT = 1, RIGHT_MANUAL_ENTRY = 2 };

    struct Environment {
        // The right's check with its login question; true when the function may run. Without
        // one every right is refused.
        std::function<bool(unsigned right)> checkRight;
        // The logged-in user's name; empty when nobody is.
        std::function<QString()> userName;
        // Asks for the text of a manual entry; nothing when cancelled.
        std::function<std::optional<QString>()> askManualText;
        // Prints the report (default: CPrintViewBase::PrintDirect).
        std::function<bool(CPrintViewBase& view)> print;
        // Shown while files are read.
        std::function<void(bool on)> waitCursor;
        // Lists the files of the pattern (the dialog's file list fills itself and answers its
        // items; default: the same listing without a widget).
        std::function<QStringList(const QString& pattern)> listFiles;
    };

    explicit CAlarmDialogController(Environment environment);
    ~CAlarmDialogController();
    CAlarmDialogController(const CAlarmDialogController&) = delete;
    CAlarmDialogController& operator=(const CAlarmDialogController&) = delete;

    // Makes today's file current, lists the files and shows today's.
    void Initialize();
    // Lists the alarm files again; the selection is cleared.
    void FillFiles();
    // Shows the records of the file at index (-1: none).
    void Select(int index);

    const QStringList& GetFiles() const { return m_files; }
    int GetSelection() const { return m_selection; }
    QString GetSelectedFile() const;
    // The records of the selected file that could be read, in file order.
    // Shared with the list that shows them, so a list being emptied never sees a freed record.
    const std::vector<std::shared_ptr<CAlarmItem>>& GetEntries() const { return m_entries; }
    // The entry selected in the list: the last one after every fill; -1 without entries.
    int GetCurrentEntry() const { return m_entries.empty() ? -1 : int(m_entries.size()) - 1; }
    // The header date of the selected file ("%d.%m.%Y"); empty without a readable file.
    const QString& GetDateText() const { return m_dateText; }
    bool CanPrint() const { return m_canPrint; }

    // Button 118: right 1, then the selected file's records through the alarm print. False when
    // nothing was printed.
    bool Print();
    // Button 547: right 2, the text, then the entry. False when nothing was written.
    bool ManualEntry();
    // The entry itself (after the right and the text): to the selected or today's file.
    bool AddManualEntry(const QString& text);

private:
    void showEntries();

    Environment m_env;
    QStringList m_files;
    int m_selection = -1;
    std::vector<std::shared_ptr<CAlarmItem>> m_entries;
    QString m_dateText;
    bool m_canPrint = false;
};

// The alarm files' pattern in the folder: "*.alm" (any case).
QString AlarmFilePattern(const QString& folder);

} // namespace nb
