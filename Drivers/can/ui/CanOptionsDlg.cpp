#include "CanOptionsDlg.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "DriverModule.h"
#include "DriverUserInterface.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

using D = CCanOptionsDlg;
struct FieldText {
    unsigned id;
    unsigned label;
    const char* text;
};
// The template's texts; the resources replace them when the dialog shows.
const FieldText kComputerFields[] = {
    {D::IDC_TIMEOUT_READ, 1001, "&Timeout für Warten auf Anwort von Slave"},
    {D::IDC_WRITE_REPLY, 1002, "Anzahl der Wiederholungen für &Befehl senden "},
};
const FieldText kPlantFields[] = {
    {D::IDC_WRITE_CAN_ID, 1003, "CAN-&ID beim Senden von Befehlen"},
    {D::IDC_BUFFER_OFFSET, 1004, "Offset des &CAN-Puffers zum Puffer der Anwendung"},
};

} // namespace

unsigned CCanOptionsDlg::LabelOf(unsigned controlId)
{
    for (const FieldText& f : kComputerFields)
        if (f.id == controlId)
            return f.label;
    for (const FieldText& f : kPlantFields)
        if (f.id == controlId)
            return f.label;
    return 0;
}

CCanOptionsDlg::CCanOptionsDlg(CanSettingsFactory factory, CConfig* config, QWidget* parent)
    : CBaseDialog(IDD, parent), m_pSettings(factory(config))
{
    m_pSettings->Load();
    setWindowTitle(QStringLiteral("Einstellungen für CAN"));

    auto addGroup = [this](unsigned id, const char* title, const auto& fields) {
        auto* group = new QGroupBox(QString::fromUtf8(title), this);
        DialogControls::SetControlId(group, id);
        auto* form = new QFormLayout(group);
        for (const FieldText& f : fields)
            DialogControls::LabelledEdit(form, this, f.label, QString::fromUtf8(f.text), f.id);
        return group;
    };
    QGroupBox* computer = addGroup(IDC_COMPUTER_GROUP, "Computerbezogene Einstellungen", kComputerFields);
    QGroupBox* plant = addGroup(IDC_PLANT_GROUP, "Anlagenbezogene Einstellungen", kPlantFields);

    QHBoxLayout* buttons = DialogControls::OkCancelRow(this, IDC_OK, IDC_CANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(computer);
    layout->addWidget(plant);
    layout->addLayout(buttons);

    m_nTimeoutRead = m_pSettings->GetTimeoutRead();
    m_nWriteReply = m_pSettings->GetRetryCount();
    m_nWriteCanId = m_pSettings->GetWriteCanId();
    m_nBufferOffset = m_pSettings->GetBufferOffset();
}

CCanOptionsDlg::~CCanOptionsDlg() = default;

void CCanOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_TIMEOUT_READ, m_nTimeoutRead);
    DDV_MinMaxInt(pDX, m_nTimeoutRead, 0, 100000);
    DDX_Text(pDX, IDC_WRITE_REPLY, m_nWriteReply);
    DDV_MinMaxInt(pDX, m_nWriteReply, 1, 100);
    DDX_Text(pDX, IDC_WRITE_CAN_ID, m_nWriteCanId);
    DDV_MinMaxInt(pDX, m_nWriteCanId, 1, 999);
    DDX_Text(pDX, IDC_BUFFER_OFFSET, m_nBufferOffset);
    DDV_MinMaxInt(pDX, m_nBufferOffset, 0, 100);
}

void CCanOptionsDlg::accept()
{
    if (!UpdateData(true))
        return;
    m_pSettings->SetTimeoutRead(m_nTimeoutRead);
    m_pSettings->SetRetryCount(m_nWriteReply);
    m_pSettings->SetWriteCanId(m_nWriteCanId);
    m_pSettings->SetBufferOffset(m_nBufferOffset);
    if (!m_pSettings->Save()) {
        ShowSettingsNotSaved(m_pSettings.get());
        return;
    }
    QDialog::accept();
}

} // namespace nb
