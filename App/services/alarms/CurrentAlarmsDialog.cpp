/*
 * Builds the current-alarms dialog: a list with help and close buttons, backed by the controller.
 * The controller's onChanged rebuilds the list from its items, so row i of the widget is item i of
 * the controller. The help button relies on this when it passes the current row. The list is first
 * filled in OnInitDialog, where the controller registers for changes.
 */
#include "alarms/CurrentAlarmsDialog.h"

#include "DialogControls.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

CCurrentAlarmsDialog::CCurrentAlarmsDialog(CAlarmManager* manager, unsigned mask, const CAppSettings* settings,
                                           QWidget* parent)
    : CBaseDialog(IDD, parent)
    , m_controller(manager, mask, settings)
{
    setWindowTitle(QStringLiteral("Aktuelle Alarme"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    DialogControls::SetControlId(m_list, IDC_LIST);
    m_list->setMinimumSize(320, 200);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    m_help = new QPushButton(QStringLiteral("&Hilfe"), this);
    DialogControls::SetControlId(m_help, IDC_ERROR_HELP);
    auto* close = new QPushButton(QStringLiteral("Schließe&n"), this);
    DialogControls::SetControlId(close, 1);
    close->setDefault(true);
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // currentRow is -1 without a selection; ShowHelp then returns false and no help is shown.
    connect(m_help, &QPushButton::clicked, this, [this] { m_controller.ShowHelp(m_list->currentRow(), this); });
    connect(close, &QPushButton::clicked, this, &CCurrentAlarmsDialog::accept);
    // This is set before Initialize, so the first fill already reaches the list.
    m_controller.onChanged = [this] { refresh(); };
}

bool CCurrentAlarmsDialog::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    m_controller.Initialize();
    // The help button is enabled only when the settings name an error help file.
    m_help->setEnabled(m_controller.CanShowHelp());
    return true;
}

void CCurrentAlarmsDialog::refresh()
{
    // Each change rebuilds every row, so the previous selection is lost.
    m_list->clear();
    for (const auto& item : m_controller.GetItems())
        m_list->addItem(item.name);
}

} // namespace nb
