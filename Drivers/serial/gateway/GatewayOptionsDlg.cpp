#include "GatewayOptionsDlg.h"

#include "DialogControls.h"
#include "DriverModule.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

using Field = OptionField<CGatewaySettings>;
// The template's texts; the resources replace them when the dialog shows.
const auto kRequestFields = RequestOptionFields<CGatewaySettings, CGatewayOptionsDlg>();
const Field kWriteDelay = {CGatewayOptionsDlg::IDC_WRITE_DELAY, 1007, "&Verzögert zwischen schreiben und anweisung", 0,
                           kMaxOptionMilliseconds, &CGatewaySettings::GetWriteDelay, &CGatewaySettings::SetWriteDelay};
const Field kRcNoAnswerWait = RcNoAnswerWaitField<CGatewaySettings>(CGatewayOptionsDlg::IDC_RC_NO_ANSWER_WAIT);

} // namespace

unsigned CGatewayOptionsDlg::LabelOf(unsigned controlId)
{
    return OptionFieldLabel<CGatewaySettings>({kRequestFields, {&kWriteDelay, 1}, {&kRcNoAnswerWait, 1}}, controlId);
}

CGatewayOptionsDlg::CGatewayOptionsDlg(CConfig* config, QWidget* parent)
    : CSerialOptionsDlg(IDD, std::make_unique<CGatewaySettings>(config), parent),
      m_settings(static_cast<CGatewaySettings&>(*m_pBaseSettings)), m_fields(this, m_settings)
{
    SetNumbers(&m_fields);
    setWindowTitle(QStringLiteral("Einstellungen für Gateway - RS232"));

    auto* computer = new QGroupBox(QStringLiteral("Computerbezogene Einstellungen"), this);
    DialogControls::SetControlId(computer, IDC_COMPUTER_GROUP);
    auto* computerForm = new QFormLayout(computer);
    m_fields.Add(computerForm, kRequestFields);
    m_fields.Add(computerForm, kWriteDelay);

    auto* plant = new QGroupBox(QStringLiteral("Anlagenbezogene Einstellungen"), this);
    DialogControls::SetControlId(plant, IDC_PLANT_GROUP);
    auto* plantForm = new QFormLayout(plant);
    m_pRcNoAnswer = new QCheckBox(QStringLiteral("&Fernsteuerung, kein warten auf Rückmeldung"), this);
    DialogControls::SetControlId(m_pRcNoAnswer, IDC_RC_NO_ANSWER);
    m_pRcNoAnswer->setChecked(m_settings.GetRcNoAnswer() != 0);
    plantForm->addRow(m_pRcNoAnswer);
    m_fields.Add(plantForm, kRcNoAnswerWait);
    m_pExtStandardProtocol = new QCheckBox(QStringLiteral("Erweitertes Stan&dardprotokoll"), this);
    DialogControls::SetControlId(m_pExtStandardProtocol, IDC_EXT_STANDARD_PROTOCOL);
    m_pExtStandardProtocol->setChecked(m_settings.GetExtStandardProtocol() != 0);
    plantForm->addRow(m_pExtStandardProtocol);

    QHBoxLayout* buttons = DialogControls::OkCancelRow(this, IDC_OK, IDC_CANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(computer);
    layout->addWidget(plant);
    layout->addLayout(buttons);
}

CGatewayOptionsDlg::~CGatewayOptionsDlg() = default;

void CGatewayOptionsDlg::TakeOthers()
{
    m_settings.SetRcNoAnswer(m_pRcNoAnswer->isChecked() ? 1 : 0);
    m_settings.SetExtStandardProtocol(m_pExtStandardProtocol->isChecked() ? 1 : 0);
}

} // namespace nb
