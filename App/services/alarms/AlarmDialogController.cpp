/*
 * Drives the alarm administration without widgets. Initialize makes today's file, lists the
 * folder's alarm files and selects today's. Select reads the chosen file's records into the shared
 * entry list and sets the date text and the print flag. Print and ManualEntry each check a right
 * through the environment first, then read the selected file or append to it. Every FillFiles
 * clears the selection, entries, date and print flag, so a Select must follow before anything is
 * shown. Missing environment hooks fall back to defaults or refuse.
 */
#include "alarms/AlarmDialogController.h"

#include "alarms/AlarmFile.h"
#include "alarms/AlarmFiles.h"
#include "alarms/AlarmItem.h"
#include "alarms/AlarmPrintView.h"

#include "MessageBoxes.h"
#include "lists/FileListBox.h"
#include "ResourceSource.h"
#include "events/TimeText.h"

#include <QDir>

#include <algorithm>

namespace nb {

namespace {

constexpr unsigned kDateFormat = 2007;        // "%d.%m.%Y"
constexpr unsigned kUnknownFormat = 2023;     // "Die Datei %s hat ein unbekanntes Format!"
constexpr unsigned kCannotWriteString = 143;  // "Die Datei kann nicht angelegt und zum Schreiben geöffnet werden !"

// Calls the hook with true when built and false when destroyed, so the wait cursor goes away even
// when reading returns early. It keeps only a reference to the hook, so the function object must
// outlive it; here that is the controller's m_env member.
class WaitCursor {
public:
    explicit WaitCursor(const std::function<void(bool)>& hook) : m_hook(hook)
    {
        if (m_hook)
            m_hook(true);
    }
    ~WaitCursor()
    {
        if (m_hook)
            m_hook(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    const std::function<void(bool)>& m_hook;
};

} // namespace

// An empty folder yields an empty pattern, which FillFiles treats as an empty file list.
QString AlarmFilePattern(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("*.alm"));
}

CAlarmDialogController::CAlarmDialogController(Environment environment) : m_env(std::move(environment)) {}

CAlarmDialogController::~CAlarmDialogController() = default;

void CAlarmDialogController::Initialize()
{
    // Today's file is created before listing, so it is already in m_files when
    // SelectTodaysAlarmFile searches for it.
    CreateTodaysAlarmFile();
    FillFiles();
    Select(SelectTodaysAlarmFile(m_files));
}

void CAlarmDialogController::FillFiles()
{
    const QString pattern = AlarmFilePattern(GetAlarmFolder());
    if (pattern.isEmpty())
        m_files.clear();
    else
        m_files = m_env.listFiles ? m_env.listFiles(pattern) : CFileListBox::ListFiles(pattern);
    // The old index could name another file in the new list, so the selection and everything read
    // from it are reset.
    m_selection = -1;
    m_entries.clear();
    m_dateText.clear();
    m_canPrint = false;
}

QString CAlarmDialogController::GetSelectedFile() const
{
    return m_selection >= 0 && m_selection < m_files.size() ? m_files.at(m_selection) : QString();
}

void CAlarmDialogController::Select(int index)
{
    // Out-of-range indexes become -1: Select(5) with three files shows no file rather than reading
    // past the list.
    m_selection = index >= 0 && index < m_files.size() ? index : -1;
    showEntries();
}

void CAlarmDialogController::showEntries()
{
    m_entries.clear();
    m_dateText.clear();
    m_canPrint = false;
    const QString name = GetSelectedFile();
    if (name.isEmpty())
        return;
    bool filled = false;
    std::vector<std::unique_ptr<CAlarmItem>> items;
    {
        WaitCursor wait(m_env.waitCursor);
        filled = FillAlarmEntryList(name, items);
    }
    // Records read before a format error are kept and shown, while the date stays empty and
    // printing stays off.
    for (auto& item : items)
        m_entries.push_back(std::move(item));
    if (!filled) {
        ShowErrorMessage(kUnknownFormat, name);
        return;
    }
    m_dateText = FormatLocalTime(std::time_t(GetAlarmFileTime(name)), LoadResString(kDateFormat));
    m_canPrint = true;
}

bool CAlarmDialogController::Print()
{
    // A missing checkRight hook refuses, so an environment without rights can neither print nor
    // write.
    if (!m_env.checkRight || !m_env.checkRight(RIGHT_PRINT))
        return false;
    const QString name = GetSelectedFile();
    if (name.isEmpty())
        return false;
    CAlarmFile file;
    if (!file.OpenForReading(name))
        return false;
    CAlarmPrintView view(&file);
    const bool printed = m_env.print ? m_env.print(view) : view.PrintDirect();
    // The file is closed whether or not printing succeeded; the view reads from it only while
    // printing.
    file.Close();
    return printed;
}

bool CAlarmDialogController::ManualEntry()
{
    if (!m_env.checkRight || !m_env.checkRight(RIGHT_MANUAL_ENTRY))
        return false;
    if (!m_env.askManualText)
        return false;
    const std::optional<QString> text = m_env.askManualText();
    // Cancel (no value) and an empty text both write nothing.
    if (!text || text->isEmpty())
        return false;
    return AddManualEntry(*text);
}

bool CAlarmDialogController::AddManualEntry(const QString& text)
{
    if (text.isEmpty())
        return false;
    // The index is kept because FillFiles clears the selection; the same position is selected
    // again afterwards.
    const int before = m_selection;
    const QString today = TodaysAlarmFileName();
    QString name = GetSelectedFile();
    if (name.isEmpty())
        name = today;
    if (name.compare(today, Qt::CaseInsensitive) != 0) {
        // Writing restarts a file whose header is not current: another day's records would go.
        CAlarmFile file;
        // A file that cannot be opened counts as not current, so a missing or incomplete header is
        // refused as well.
        const bool current =
            file.OpenForReading(name) && IsAlarmHeaderCurrent(AlarmNow(), file.GetHeader().GetHeaderTime());
        file.Close();
        if (!current) {
            ShowErrorMessage(kCannotWriteString);
            return false;
        }
    }
    const QString user = m_env.userName ? m_env.userName() : QString();
    // A nonzero result from AppendManualAlarm counts as written; the list is refilled either way,
    // so a newly created file of today appears.
    const bool written = AppendManualAlarm(text, user, name) != 0;
    FillFiles();
    Select(before);
    return written;
}

} // namespace nb
