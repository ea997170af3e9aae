#include "GatewayOptionsDlg.h"

#include "DialogControls.h"
#include "DriverModule.h"
#include "DriverUserInterface.h"
#include "GatewaySettings.h"
#include "IntegerField.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

struct FieldText {
    unsigned id;
    unsigned label;
    const char* text;
};
// The template's texts; the resources replace them when the dialog shows.
constexpr FieldText kComputerFields[] = {
    {CGatewayOptionsDlg::IDC_WRITE_REPLY, 1002, "Anzahl der Wiederholungen für &Befehl senden "},
    {CGatewayOptionsDlg::IDC_TIMEOUT_WRITE, 1003, "Timeout nach dem &Schreiben eines Befehls"},
    {CGatewayOptionsDlg::IDC_TIMEOUT_READ_ERROR, 1001, "Timeout nach dem Lesen einer ungültigen Antwort (&CAN-Error)"},
    {CGatewayOptionsDlg::IDC_READ_REPLY, 1005, "Anzahl der Wiederholungen für das &Lesen der Antwort"},
    {CGatewayOptionsDlg::IDC_TIMEOUT_READ, 1004, "&Timeout für das Lesen der Antwort"},
    {CGatewayOptionsDlg::IDC_TIMEOUT_READ_NO_ANSWER, 1006, "Timeout, wenn keine Antwort ange&kommen ist"},
    {CGatewayOptionsDlg::IDC_WRITE_DELAY, 1007, "&Verzögert zwischen schreiben und anweisung"},
};
constexpr FieldText kRcNoAnswerWait = {CGatewayOptionsDlg::IDC_RC_NO_ANSWER_WAIT, 1011,
                                       "&Wartezeit nach Botschaft senden"};

} // namespace

unsigned CGatewayOptionsDlg::LabelOf(unsigned controlId)
{
    for (const FieldText& f : kComputerFields)
        if (f.id == controlId)
            return f.label;
    return controlId == kRcNoAnswerWait.id ? kRcNoAnswerWait.label : 0;
}

CGatewayOptionsDlg::CGatewayOptionsDlg(CConfig* config, QWidget* parent)
    : CBaseDialog(IDD, parent), m_pSettings(std::make_unique<CGatewaySettings>(config))
{
    m_pSettings->Load();
    setWindowTitle(QStringLiteral("Einstellungen für Gateway - RS232"));

    auto addEdit = [this](QFormLayout* form, const FieldText& text, int maximum, int (CGatewaySettings::*get)() const,
                          void (CGatewaySettings::*set)(int)) {
        auto* label = new QLabel(QString::fromUtf8(text.text), this);
        DialogControls::SetControlId(label, text.label);
        auto* edit = new QLineEdit(this);
        DialogControls::SetControlId(edit, text.id);
        label->setBuddy(edit);
        form->addRow(label, edit);
        IntegerField::Set(edit, (m_pSettings.get()->*get)());
        m_fields.push_back({text.id, maximum, edit, get, set});
    };

    auto* computer = new QGroupBox(QStringLiteral("Computerbezogene Einstellungen"), this);
    DialogControls::SetControlId(computer, IDC_COMPUTER_GROUP);
    auto* computerForm = new QFormLayout(computer);
    addEdit(computerForm, kComputerFields[0], kMaxRepetitions, &CGatewaySettings::GetWriteReply,
            &CGatewaySettings::SetWriteReply);
    addEdit(computerForm, kComputerFields[1], kMaxMilliseconds, &CGatewaySettings::GetTimeoutWrite,
            &CGatewaySettings::SetTimeoutWrite);
    addEdit(computerForm, kComputerFields[2], kMaxMilliseconds, &CGatewaySettings::GetTimeoutReadError,
            &CGatewaySettings::SetTimeoutReadError);
    addEdit(computerForm, kComputerFields[3], kMaxRepetitions, &CGatewaySettings::GetReadReply,
            &CGatewaySettings::SetReadReply);
    addEdit(computerForm, kComputerFields[4], kMaxMilliseconds, &CGatewaySettings::GetTimeoutRead,
            &CGatewaySettings::SetTimeoutRead);
    addEdit(computerForm, kComputerFields[5], kMaxMilliseconds, &CGatewaySettings::GetTimeoutReadNoAnswer,
            &CGatewaySettings::SetTimeoutReadNoAnswer);
    addEdit(computerForm, kComputerFields[6], kMaxMilliseconds, &CGatewaySettings::GetWriteDelay,
            &CGatewaySettings::SetWriteDelay);

    auto* plant = new QGroupBox(QStringLiteral("Anlagenbezogene Einstellungen"), this);
    DialogControls::SetControlId(plant, IDC_PLANT_GROUP);
    auto* plantForm = new QFormLayout(plant);
    m_pRcNoAnswer = new QCheckBox(QStringLiteral("&Fernsteuerung, kein warten auf Rückmeldung"), this);
    DialogControls::SetControlId(m_pRcNoAnswer, IDC_RC_NO_ANSWER);
    m_pRcNoAnswer->setChecked(m_pSettings->GetRcNoAnswer() != 0);
    plantForm->addRow(m_pRcNoAnswer);
    addEdit(plantForm, kRcNoAnswerWait, kMaxMilliseconds, &CGatewaySettings::GetRcNoAnswerWait,
            &CGatewaySettings::SetRcNoAnswerWait);
    m_pExtStandardProtocol = new QCheckBox(QStringLiteral("Erweitertes Stan&dardprotokoll"), this);
    DialogControls::SetControlId(m_pExtStandardProtocol, IDC_EXT_STANDARD_PROTOCOL);
    m_pExtStandardProtocol->setChecked(m_pSettings->GetExtStandardProtocol() != 0);
    plantForm->addRow(m_pExtStandardProtocol);

    QHBoxLayout* buttons = DialogControls::OkCancelRow(this, IDC_OK, IDC_CANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(computer);
    layout->addWidget(plant);
    layout->addLayout(buttons);
}

CGatewayOptionsDlg::~CGatewayOptionsDlg() = default;

QLineEdit* CGatewayOptionsDlg::Edit(unsigned controlId) const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(controlId));
}

QCheckBox* CGatewayOptionsDlg::CheckBox(unsigned controlId) const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(controlId));
}

bool CGatewayOptionsDlg::OnInitDialog()
{
    if (!m_fields.empty()) {
        m_fields.front().edit->setFocus();
        m_fields.front().edit->selectAll();
    }
    return true;
}

void CGatewayOptionsDlg::accept()
{
    std::vector<int> values;
    for (const Field& f : m_fields) {
        const std::optional<int> value = IntegerField::Take(f.edit, 0, f.maximum);
        if (!value)
            return;
        values.push_back(*value);
    }
    for (size_t i = 0; i < m_fields.size(); ++i)
        (m_pSettings.get()->*m_fields[i].set)(values[i]);
    m_pSettings->SetRcNoAnswer(m_pRcNoAnswer->isChecked() ? 1 : 0);
    m_pSettings->SetExtStandardProtocol(m_pExtStandardProtocol->isChecked() ? 1 : 0);
    if (!m_pSettings->Save()) {
        ShowSettingsNotSaved();
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
