/*
 * Builds the alarm management dialog around a controller that holds the file names, the selection,
 * the entries, the date text and whether printing is possible. The dialog only mirrors that state
 * through refresh. Hooks the environment leaves empty are filled, so the controller lists files
 * through the dialog's own file list box, shows the application wait cursor and asks for manual
 * entries with a modal dialog. User actions go to the controller and then call refresh.
 * m_refreshing keeps row changes made by the dialog itself from being passed to Select.
 */
#include "alarms/AlarmDialog.h"

#include "alarms/AlarmEntryListBox.h"
#include "alarms/ManualAlarmDialog.h"

#include "DialogControls.h"
#include "MessageService.h"
#include "ServiceWaitCursor.h"
#include "TabOrder.h"
#include "lists/FileListBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nb {

namespace {

// The hooks capture the dialog pointer and use m_files, which exists only once the constructor
// body has run, so they must not be called while m_controller is constructed.
CAlarmDialogController::Environment withDefaults(CAlarmDialogController::Environment env, CAlarmDialog* parent)
{
    if (!env.listFiles)
        env.listFiles = [parent](const QString& pattern) { return parent->FillFileList(pattern); };
    if (!env.waitCursor)
        env.waitCursor = ShowServiceWaitCursor;
    if (!env.askManualText)
        env.askManualText = [parent]() -> std::optional<QString> {
            CManualAlarmDialog dialog(parent);
            // Any answer other than IDOK yields no text.
            if (dialog.DoModal() != IDOK)
                return std::nullopt;
            return dialog.GetText();
        };
    return env;
}

} // namespace

CAlarmDialog::CAlarmDialog(CAlarmDialogController::Environment environment, QWidget* parent)
    : CBaseDialog(IDD, parent)
    , m_controller(withDefaults(std::move(environment), this))
{
    setWindowTitle(QStringLiteral("Alarmverwaltung"));
    auto* layout = new QGridLayout(this);
    m_files = new CFileListBox(this);
    DialogControls::SetControlId(m_files, IDC_FILES);
    m_files->setMaximumWidth(110);
    m_entries = new CAlarmEntryListBox(this);
    DialogControls::SetControlId(m_entries, IDC_ENTRIES);
    m_entries->setMinimumSize(460, 280);
    m_date = new QLabel(this);
    DialogControls::SetControlId(m_date, IDC_DATE);
    m_print = new QPushButton(QStringLiteral("&Drucken..."), this);
    DialogControls::SetControlId(m_print, IDC_PRINT);
    auto* manual = new QPushButton(QStringLiteral("&Eintrag..."), this);
    DialogControls::SetControlId(manual, IDC_MANUAL);
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    DialogControls::SetControlId(close, 1);
    close->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Hilfe"), this);
    DialogControls::SetControlId(help, IDC_HELP_BUTTON);

    layout->addWidget(m_files, 0, 0, 2, 1);
    layout->addWidget(m_date, 0, 1);
    layout->addWidget(m_entries, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_print);
    buttons->addWidget(manual);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons, 2, 0, 1, 2);
    // The entries first, as the template lists them; the file list beside them comes next.
    TabOrder::SetChain({m_entries, m_files, m_print, manual, close, help});

    // Row changes made by refresh or FillFileList are ignored; a user's choice goes to the
    // controller, and then the whole view is rebuilt.
    connect(m_files, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_refreshing)
            return;
        m_controller.Select(row);
        refresh();
    });
    connect(m_print, &QPushButton::clicked, this, [this] { m_controller.Print(); });
    connect(manual, &QPushButton::clicked, this, [this] {
        if (m_controller.ManualEntry())
            refresh();
    });
    connect(close, &QPushButton::clicked, this, &CAlarmDialog::reject);
}

bool CAlarmDialog::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // The controller starts only after the base dialog's setup, and refresh then shows its first
    // state.
    m_controller.Initialize();
    refresh();
    return true;
}

QStringList CAlarmDialog::FillFileList(const QString& pattern)
{
    // exchange saves the previous flag, so a call made during refresh leaves m_refreshing set, and
    // the row changes FillFiles causes are not taken as selections.
    const bool refreshing = std::exchange(m_refreshing, true);
    m_files->FillFiles(pattern, 0);
    m_refreshing = refreshing;
    QStringList files;
    // The names are read back from the box, so the controller gets exactly what FillFiles listed.
    for (int i = 0; i < m_files->count(); ++i)
        files << m_files->item(i)->text();
    return files;
}

void CAlarmDialog::refresh()
{
    m_refreshing = true;
    const QStringList& files = m_controller.GetFiles();
    // The list is refilled only when the count or a name differs, so an unchanged list is not
    // cleared and rebuilt on each refresh.
    bool same = m_files->count() == files.size();
    for (int i = 0; same && i < files.size(); ++i)
        same = m_files->item(i)->text() == files.at(i);
    if (!same) {
        m_files->clear();
        m_files->addItems(files);
    }
    // The row is set after the items exist; a selection outside the list, such as -1, leaves no
    // row current.
    m_files->setCurrentRow(m_controller.GetSelection());
    m_entries->SetEntries(m_controller.GetEntries());
    m_date->setText(m_controller.GetDateText());
    m_print->setEnabled(m_controller.CanPrint());
    m_refreshing = false;
}

} // namespace nb
