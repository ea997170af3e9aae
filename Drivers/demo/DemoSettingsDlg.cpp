#include "DemoSettingsDlg.h"

#include "DemoSettings.h"
#include "DialogControls.h"
#include "DriverModule.h"
#include "MessageService.h"
#include "Numbers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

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

void CDemoSettingsDlg::refuse(const QString& message)
{
    MessageService::instance().messageBox(message, CDriverModule::ModuleTitle(), MB_OK | MB_ICONEXCLAMATION);
    m_pTimeoutEdit->setFocus();
    m_pTimeoutEdit->selectAll();
}

std::optional<int> CDemoSettingsDlg::takeTimeout()
{
    const std::optional<int64_t> value = Numbers::parseInt(m_pTimeoutEdit->text());
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        refuse(QStringLiteral("Geben Sie eine ganze Zahl ein."));
        return std::nullopt;
    }
    if (*value < 0 || *value > CDemoSettings::kMaxTimeout) {
        refuse(QStringLiteral("Geben Sie eine ganze Zahl zwischen %1 und %2 ein.")
                   .arg(0)
                   .arg(CDemoSettings::kMaxTimeout));
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

void CDemoSettingsDlg::accept()
{
    const std::optional<int> timeout = takeTimeout();
    if (!timeout)
        return;
    m_pSettings->SetTimeout(*timeout);
    if (!m_pSettings->Save()) {
        MessageService::instance().messageBox(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden."),
                                              CDriverModule::ModuleTitle(), MB_OK | MB_ICONSTOP);
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
