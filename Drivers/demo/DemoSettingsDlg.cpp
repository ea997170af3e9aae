#include "DemoSettingsDlg.h"

#include "DemoSettings.h"
#include "DialogControls.h"
#include "DriverModule.h"
#include "DriverUserInterface.h"
#include "IntegerField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

CDemoSettingsDlg::CDemoSettingsDlg(CConfig* config, QWidget* parent)
    : CBaseDialog(IDD, parent), m_pSettings(std::make_unique<CDemoSettings>(config))
{
    m_pSettings->Load();

    // The texts are the dialog template's; the resources replace them when the dialog shows.
    setWindowTitle(QStringLiteral("Einstellungen - Demoversion"));
    auto* label = new QLabel(QStringLiteral("Zeitverzögerung beim &Speichern"), this);
    DialogControls::SetControlId(label, IDC_TIMEOUT_LABEL);
    m_pTimeoutEdit = new QLineEdit(this);
    DialogControls::SetControlId(m_pTimeoutEdit, IDC_TIMEOUT);
    label->setBuddy(m_pTimeoutEdit);
    auto* unit = new QLabel(QStringLiteral("ms"), this);
    DialogControls::SetControlId(unit, IDC_UNIT_LABEL);

    auto* fields = new QGridLayout;
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_pTimeoutEdit, 0, 1);
    fields->addWidget(unit, 0, 2);
    QHBoxLayout* buttons = DialogControls::OkCancelRow(this, IDC_OK, IDC_CANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    m_pTimeoutEdit->setText(QString::number(m_pSettings->GetTimeout()));
}

CDemoSettingsDlg::~CDemoSettingsDlg() = default;

bool CDemoSettingsDlg::OnInitDialog()
{
    m_pTimeoutEdit->setFocus();
    m_pTimeoutEdit->selectAll();
    return true;
}

void CDemoSettingsDlg::accept()
{
    const std::optional<int> timeout = IntegerField::Take(m_pTimeoutEdit, 0, CDemoSettings::kMaxTimeout);
    if (!timeout)
        return;
    m_pSettings->SetTimeout(*timeout);
    if (!m_pSettings->Save()) {
        ShowSettingsNotSaved(m_pSettings.get());
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
