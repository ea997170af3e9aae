#include "DirectOptionsDlg.h"

#include "DialogControls.h"
#include "DirectSettings.h"
#include "DriverModule.h"
#include "DriverUserInterface.h"
#include "IntegerField.h"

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
    int maximum;
    int (CDirectSettings::*get)() const;
    void (CDirectSettings::*set)(int);
};
using D = CDirectOptionsDlg;
using S = CDirectSettings;
// The template's texts; the resources replace them when the dialog shows. Sending first, then
// the reading of the answer.
const FieldText kComputerFields[] = {
    {D::IDC_WRITE_REPLY, 1001, "Anzahl der Wiederholungen für &Befehl senden ", D::kMaxRepetitions,
     &S::GetWriteReply, &S::SetWriteReply},
    {D::IDC_TIMEOUT_WRITE, 1002, "Timeout nach dem &Schreiben eines Befehls", D::kMaxMilliseconds,
     &S::GetTimeoutWrite, &S::SetTimeoutWrite},
    {D::IDC_WRITE_DELAY, 1003, "&Verzögert zwischen schreiben und anweisung", D::kMaxMilliseconds,
     &S::GetWriteDelay, &S::SetWriteDelay},
};
const FieldText kPlantFields[] = {
    {D::IDC_READ_REPLY, 1004, "A&nzahl der Wiederholungen für das &Lesen der Antwort", D::kMaxRepetitions,
     &S::GetReadReply, &S::SetReadReply},
    {D::IDC_TIMEOUT_READ, 1005, "&Timeout für das Lesen der Antwort", D::kMaxMilliseconds, &S::GetTimeoutRead,
     &S::SetTimeoutRead},
    {D::IDC_TIMEOUT_READ_NO_ANSWER, 1006, "Timeout, wenn keine Antwort ange&kommen ist", D::kMaxMilliseconds,
     &S::GetTimeoutReadNoAnswer, &S::SetTimeoutReadNoAnswer},
    {D::IDC_TIMEOUT_READ_ERROR, 1007, "T&imeout nach dem Lesen einer ungültigen Antwort (&CAN-Error)",
     D::kMaxMilliseconds, &S::GetTimeoutReadError, &S::SetTimeoutReadError},
};

} // namespace

unsigned CDirectOptionsDlg::LabelOf(unsigned controlId)
{
    for (const FieldText& f : kComputerFields)
        if (f.id == controlId)
            return f.label;
    for (const FieldText& f : kPlantFields)
        if (f.id == controlId)
            return f.label;
    return 0;
}

CDirectOptionsDlg::CDirectOptionsDlg(CConfig* config, QWidget* parent)
    : CBaseDialog(IDD, parent), m_pSettings(std::make_unique<CDirectSettings>(config))
{
    m_pSettings->Load();
    setWindowTitle(QStringLiteral("Einstellungen für Direktparametrierung"));

    auto addEdit = [this](QFormLayout* form, const FieldText& text) {
        auto* label = new QLabel(QString::fromUtf8(text.text), this);
        DialogControls::SetControlId(label, text.label);
        auto* edit = new QLineEdit(this);
        DialogControls::SetControlId(edit, text.id);
        label->setBuddy(edit);
        form->addRow(label, edit);
        IntegerField::Set(edit, (m_pSettings.get()->*text.get)());
        m_fields.push_back({text.id, text.maximum, edit, text.get, text.set});
    };

    auto* computer = new QGroupBox(QStringLiteral("Computerbezogene Einstellungen"), this);
    DialogControls::SetControlId(computer, IDC_COMPUTER_GROUP);
    auto* computerForm = new QFormLayout(computer);
    for (const FieldText& f : kComputerFields)
        addEdit(computerForm, f);
    auto* plant = new QGroupBox(QStringLiteral("Anlagenbezogene Einstellungen"), this);
    DialogControls::SetControlId(plant, IDC_PLANT_GROUP);
    auto* plantForm = new QFormLayout(plant);
    for (const FieldText& f : kPlantFields)
        addEdit(plantForm, f);

    QHBoxLayout* buttons = DialogControls::OkCancelRow(this, IDC_OK, IDC_CANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(computer);
    layout->addWidget(plant);
    layout->addLayout(buttons);
}

CDirectOptionsDlg::~CDirectOptionsDlg() = default;

QLineEdit* CDirectOptionsDlg::Edit(unsigned controlId) const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(controlId));
}

bool CDirectOptionsDlg::OnInitDialog()
{
    if (!m_fields.empty()) {
        m_fields.front().edit->setFocus();
        m_fields.front().edit->selectAll();
    }
    return true;
}

void CDirectOptionsDlg::accept()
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
    if (!m_pSettings->Save()) {
        ShowSettingsNotSaved();
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
