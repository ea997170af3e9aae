#include "DirectOptionsDlg.h"

#include "DialogControls.h"
#include "DirectSettings.h"
#include "DriverModule.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

using Field = OptionField<CDirectSettings>;
using D = CDirectOptionsDlg;
using S = CDirectSettings;
// The template's texts; the resources replace them when the dialog shows. Sending first, then
// the reading of the answer.
const Field kComputerFields[] = {
    {D::IDC_WRITE_REPLY, 1001, "Anzahl der Wiederholungen für &Befehl senden ", 0, D::kMaxRepetitions,
     &S::GetWriteReply, &S::SetWriteReply},
    {D::IDC_TIMEOUT_WRITE, 1002, "Timeout nach dem &Schreiben eines Befehls", 0, D::kMaxMilliseconds,
     &S::GetTimeoutWrite, &S::SetTimeoutWrite},
    {D::IDC_WRITE_DELAY, 1003, "&Verzögert zwischen schreiben und anweisung", 0, D::kMaxMilliseconds,
     &S::GetWriteDelay, &S::SetWriteDelay},
};
const Field kPlantFields[] = {
    {D::IDC_READ_REPLY, 1004, "A&nzahl der Wiederholungen für das &Lesen der Antwort", 0, D::kMaxRepetitions,
     &S::GetReadReply, &S::SetReadReply},
    {D::IDC_TIMEOUT_READ, 1005, "&Timeout für das Lesen der Antwort", 0, D::kMaxMilliseconds, &S::GetTimeoutRead,
     &S::SetTimeoutRead},
    {D::IDC_TIMEOUT_READ_NO_ANSWER, 1006, "Timeout, wenn keine Antwort ange&kommen ist", 0, D::kMaxMilliseconds,
     &S::GetTimeoutReadNoAnswer, &S::SetTimeoutReadNoAnswer},
    {D::IDC_TIMEOUT_READ_ERROR, 1007, "T&imeout nach dem Lesen einer ungültigen Antwort (&CAN-Error)",
     0, D::kMaxMilliseconds, &S::GetTimeoutReadError, &S::SetTimeoutReadError},
};

} // namespace

unsigned CDirectOptionsDlg::LabelOf(unsigned controlId)
{
    return OptionFieldLabel<CDirectSettings>({kComputerFields, kPlantFields}, controlId);
}

CDirectOptionsDlg::CDirectOptionsDlg(CConfig* config, QWidget* parent)
    : CSerialOptionsDlg(IDD, std::make_unique<CDirectSettings>(config), parent),
      m_settings(static_cast<CDirectSettings&>(*m_pBaseSettings)), m_fields(this, m_settings)
{
    SetNumbers(&m_fields);
    setWindowTitle(QStringLiteral("Einstellungen für Direktparametrierung"));

    auto* computer = new QGroupBox(QStringLiteral("Computerbezogene Einstellungen"), this);
    DialogControls::SetControlId(computer, IDC_COMPUTER_GROUP);
    auto* computerForm = new QFormLayout(computer);
    m_fields.Add(computerForm, kComputerFields);
    auto* plant = new QGroupBox(QStringLiteral("Anlagenbezogene Einstellungen"), this);
    DialogControls::SetControlId(plant, IDC_PLANT_GROUP);
    auto* plantForm = new QFormLayout(plant);
    m_fields.Add(plantForm, kPlantFields);

    QHBoxLayout* buttons = DialogControls::OkCancelRow(this, IDC_OK, IDC_CANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(computer);
    layout->addWidget(plant);
    layout->addLayout(buttons);
}

CDirectOptionsDlg::~CDirectOptionsDlg() = default;

} // namespace nb
