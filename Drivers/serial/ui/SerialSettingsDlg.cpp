#include "SerialSettingsDlg.h"

#include "DialogControls.h"
#include "DriverModule.h"
#include "DriverUserInterface.h"
#include "SerialSettings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

CSerialSettingsDlg::CSerialSettingsDlg(unsigned templateId, const Controls& controls,
                                       std::unique_ptr<CSerialSettings> settings, QWidget* parent)
    : CBaseDialog(templateId, parent), m_controls(controls), m_pSettings(std::move(settings))
{
    m_pSettings->Load();

    auto* fields = new QGridLayout;
    int row = 0;
    auto addCombo = [&](unsigned id, unsigned labelId, const QString& text) {
        auto* label = new QLabel(text, this);
        DialogControls::SetControlId(label, labelId);
        auto* combo = new QComboBox(this);
        DialogControls::SetControlId(combo, id);
        label->setBuddy(combo);
        fields->addWidget(label, row, 0);
        fields->addWidget(combo, row, 1);
        ++row;
        return combo;
    };
    // The texts are the dialog template's; the resources replace them when the dialog shows.
    m_pPort = addCombo(controls.port, controls.portLabel, QStringLiteral("&Port"));
    m_pBaud = addCombo(controls.baud, controls.baudLabel, QStringLiteral("&Baud"));
    m_pParity = addCombo(controls.parity, controls.parityLabel, QStringLiteral("Pa&rity"));
    m_pDataBits = addCombo(controls.dataBits, controls.dataBitsLabel, QStringLiteral("&Data Bits"));
    m_pStopBits = addCombo(controls.stopBits, controls.stopBitsLabel, QStringLiteral("&Stop Bits"));

    for (int n = 1; n <= kPortCount; ++n)
        m_pPort->addItem(QStringLiteral("COM") + QString::number(n), n);
    for (int rate : kBaudRates)
        m_pBaud->addItem(QString::number(rate), rate);
    m_pParity->addItem(QStringLiteral("None"), NOPARITY);
    m_pParity->addItem(QStringLiteral("Even"), EVENPARITY);
    m_pParity->addItem(QStringLiteral("Odd"), ODDPARITY);
    m_pParity->addItem(QStringLiteral("Mark"), MARKPARITY);
    m_pParity->addItem(QStringLiteral("Space"), SPACEPARITY);
    for (int bits = 5; bits <= 8; ++bits)
        m_pDataBits->addItem(QString::number(bits), bits);
    m_pStopBits->addItem(QStringLiteral("1"), ONESTOPBIT);
    m_pStopBits->addItem(QStringLiteral("1.5"), ONE5STOPBITS);
    m_pStopBits->addItem(QStringLiteral("2"), TWOSTOPBITS);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    DialogControls::SetControlId(ok, IDC_OK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    DialogControls::SetControlId(cancel, IDC_CANCEL);
    auto* options = new QPushButton(QStringLiteral("Op&tionen..."), this);
    DialogControls::SetControlId(options, controls.options);
    connect(ok, &QPushButton::clicked, this, &CSerialSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSerialSettingsDlg::reject);
    connect(options, &QPushButton::clicked, this, &CSerialSettingsDlg::onOptions);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addSpacing(12);
    buttons->addWidget(options);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    select(m_pPort, m_pSettings->GetPort());
    select(m_pBaud, m_pSettings->GetBaud());
    select(m_pParity, m_pSettings->GetParity());
    select(m_pDataBits, m_pSettings->GetDataBits());
    select(m_pStopBits, m_pSettings->GetStopBits());
}

CSerialSettingsDlg::~CSerialSettingsDlg() = default;

QComboBox* CSerialSettingsDlg::Combo(unsigned controlId) const
{
    return qobject_cast<QComboBox*>(GetDlgItem(controlId));
}

bool CSerialSettingsDlg::OnInitDialog()
{
    m_pPort->setFocus();
    return true;
}

void CSerialSettingsDlg::select(QComboBox* combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

void CSerialSettingsDlg::take(QComboBox* combo, void (CSerialSettings::*set)(int))
{
    if (combo->currentIndex() >= 0)
        (m_pSettings.get()->*set)(combo->currentData().toInt());
}

void CSerialSettingsDlg::onOptions()
{
    if (RunOptionsDialog())
        m_pSettings->Load();
}

void CSerialSettingsDlg::accept()
{
    take(m_pPort, &CSerialSettings::SetPort);
    take(m_pBaud, &CSerialSettings::SetBaud);
    take(m_pParity, &CSerialSettings::SetParity);
    take(m_pDataBits, &CSerialSettings::SetDataBits);
    take(m_pStopBits, &CSerialSettings::SetStopBits);
    if (!m_pSettings->Save()) {
        ShowSettingsNotSaved(m_pSettings.get());
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
