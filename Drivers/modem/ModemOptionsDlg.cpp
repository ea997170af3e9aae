#include "ModemOptionsDlg.h"

#include "DialogControls.h"
#include "DriverModule.h"
#include "DriverUserInterface.h"
#include "IntegerField.h"
#include "ModemSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nb {

namespace {

struct FieldText {
    unsigned id;
    unsigned label;
    const char* text;
};
// The template's texts; the resources replace them when the dialog shows.
constexpr FieldText kWriteReply{CModemOptionsDlg::IDC_WRITE_REPLY, 1002, "Anzahl der Wiederholungen für &Befehl senden "};
constexpr FieldText kTimeoutWrite{CModemOptionsDlg::IDC_TIMEOUT_WRITE, 1003, "Timeout nach dem &Schreiben eines Befehls"};
constexpr FieldText kTimeoutReadError{CModemOptionsDlg::IDC_TIMEOUT_READ_ERROR, 1001,
                                      "Timeout nach dem Lesen einer ungültigen Antwort (&CAN-Error)"};
constexpr FieldText kReadReply{CModemOptionsDlg::IDC_READ_REPLY, 1005, "Anzahl der Wiederholungen für das &Lesen der Antwort"};
constexpr FieldText kTimeoutRead{CModemOptionsDlg::IDC_TIMEOUT_READ, 1004, "&Timeout für das Lesen der Antwort"};
constexpr FieldText kTimeoutReadNoAnswer{CModemOptionsDlg::IDC_TIMEOUT_READ_NO_ANSWER, 1006,
                                         "Timeout, wenn keine Antwort ange&kommen ist"};
constexpr FieldText kRcNoAnswerWait{CModemOptionsDlg::IDC_RC_NO_ANSWER_WAIT, 1011, "&Wartezeit nach Botschaft senden"};
constexpr FieldText kInit{CModemOptionsDlg::IDC_INIT, 1021, "&Initialisierung"};
constexpr FieldText kConnect{CModemOptionsDlg::IDC_CONNECT, 1022, "&Verbindung aufbauen (P/D#)"};
constexpr FieldText kDisconnect{CModemOptionsDlg::IDC_DISCONNECT, 1023, "V&erbindung beenden"};
constexpr FieldText kPhoneNumber{CModemOptionsDlg::IDC_PHONE_NUMBER, 1024, "Vorgabe für Telefon-&Nummer"};
constexpr FieldText kConnected{CModemOptionsDlg::IDC_CONNECTED, 1025, "K&Z für Verbindung"};
constexpr FieldText kTimeoutInit{CModemOptionsDlg::IDC_TIMEOUT_INIT, 1031, "&Initialisierung"};
constexpr FieldText kTimeoutDial{CModemOptionsDlg::IDC_TIMEOUT_DIAL, 1032, "Wä&hlvorgang"};

constexpr FieldText kEdits[] = {kWriteReply, kTimeoutWrite, kTimeoutReadError, kReadReply, kTimeoutRead,
                                kTimeoutReadNoAnswer, kRcNoAnswerWait, kInit, kConnect, kDisconnect,
                                kPhoneNumber, kConnected, kTimeoutInit, kTimeoutDial};

} // namespace

unsigned CModemOptionsDlg::LabelOf(unsigned controlId)
{
    for (const FieldText& f : kEdits)
        if (f.id == controlId)
            return f.label;
    return 0;
}

CModemOptionsDlg::CModemOptionsDlg(CConfig* config, QWidget* parent)
    : CBaseDialog(IDD, parent), m_pSettings(std::make_unique<CModemSettings>(config))
{
    m_pSettings->Load();
    setWindowTitle(QStringLiteral("Einstellungen für Modem"));

    auto addEdit = [this](QFormLayout* form, const FieldText& text) {
        auto* label = new QLabel(QString::fromUtf8(text.text), this);
        DialogControls::SetControlId(label, text.label);
        auto* edit = new QLineEdit(this);
        DialogControls::SetControlId(edit, text.id);
        label->setBuddy(edit);
        form->addRow(label, edit);
        return edit;
    };
    auto addNumber = [&](QFormLayout* form, const FieldText& text, int minimum, int maximum, int scale,
                         int (CModemSettings::*get)() const, void (CModemSettings::*set)(int)) {
        QLineEdit* edit = addEdit(form, text);
        // Room for the largest number the range allows.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
        IntegerField::Set(edit, (m_pSettings.get()->*get)() / scale);
        m_numbers.push_back({edit, minimum, maximum, scale, get, set});
    };
    auto addText = [&](QFormLayout* form, const FieldText& text, QString (CModemSettings::*get)() const,
                       void (CModemSettings::*set)(const QString&)) {
        QLineEdit* edit = addEdit(form, text);
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("+++~~~~ATH^M__")));
        edit->setText((m_pSettings.get()->*get)());
        m_texts.push_back({edit, get, set});
    };
    auto addCheck = [this](QFormLayout* form, unsigned id, const char* text, bool checked) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        DialogControls::SetControlId(box, id);
        box->setChecked(checked);
        form->addRow(box);
        return box;
    };
    auto group = [this](unsigned id, const QString& title) {
        auto* box = new QGroupBox(title, this);
        DialogControls::SetControlId(box, id);
        return box;
    };

    QGroupBox* computer = group(IDC_COMPUTER_GROUP, QStringLiteral("Computerbezogene Einstellungen"));
    auto* computerForm = new QFormLayout(computer);
    addNumber(computerForm, kWriteReply, 0, kMaxRepetitions, 1, &CModemSettings::GetWriteReply,
              &CModemSettings::SetWriteReply);
    addNumber(computerForm, kTimeoutWrite, 0, kMaxMilliseconds, 1, &CModemSettings::GetTimeoutWrite,
              &CModemSettings::SetTimeoutWrite);
    addNumber(computerForm, kTimeoutReadError, 0, kMaxMilliseconds, 1, &CModemSettings::GetTimeoutReadError,
              &CModemSettings::SetTimeoutReadError);
    addNumber(computerForm, kReadReply, 0, kMaxRepetitions, 1, &CModemSettings::GetReadReply,
              &CModemSettings::SetReadReply);
    addNumber(computerForm, kTimeoutRead, 0, kMaxMilliseconds, 1, &CModemSettings::GetTimeoutRead,
              &CModemSettings::SetTimeoutRead);
    addNumber(computerForm, kTimeoutReadNoAnswer, 0, kMaxMilliseconds, 1, &CModemSettings::GetTimeoutReadNoAnswer,
              &CModemSettings::SetTimeoutReadNoAnswer);

    QGroupBox* plant = group(IDC_PLANT_GROUP, QStringLiteral("Anlagenbezogene Einstellungen"));
    auto* plantForm = new QFormLayout(plant);
    m_pRcNoAnswer = addCheck(plantForm, IDC_RC_NO_ANSWER, "&Fernsteuerung, kein warten auf Rückmeldung",
                             m_pSettings->GetRcNoAnswer() != 0);
    addNumber(plantForm, kRcNoAnswerWait, 0, kMaxMilliseconds, 1, &CModemSettings::GetRcNoAnswerWait,
              &CModemSettings::SetRcNoAnswerWait);
    m_pExtStandardProtocol = addCheck(plantForm, IDC_EXT_STANDARD_PROTOCOL, "Erweitertes Stan&dardprotokoll",
                                      m_pSettings->GetExtStandardProtocol() != 0);

    QGroupBox* strings = group(IDC_STRINGS_GROUP, QStringLiteral("Modem-Strings"));
    auto* stringsForm = new QFormLayout(strings);
    addText(stringsForm, kInit, &CModemSettings::GetInit, &CModemSettings::SetInit);
    addText(stringsForm, kConnect, &CModemSettings::GetConnect, &CModemSettings::SetConnect);
    addText(stringsForm, kDisconnect, &CModemSettings::GetDisconnect, &CModemSettings::SetDisconnect);
    addText(stringsForm, kPhoneNumber, &CModemSettings::GetPhoneNumber, &CModemSettings::SetPhoneNumber);
    m_pEditPhoneNumber = addCheck(stringsForm, IDC_EDIT_PHONE_NUMBER, "Telefon-N&ummer vom Anwender &änderbar ?",
                                  m_pSettings->GetEditPhoneNumber() != 0);
    addText(stringsForm, kConnected, &CModemSettings::GetConnected, &CModemSettings::SetConnected);

    QGroupBox* timeouts = group(IDC_TIMEOUTS_GROUP, QStringLiteral("Timeouts"));
    auto* timeoutsForm = new QFormLayout(timeouts);
    addNumber(timeoutsForm, kTimeoutInit, 1, kMaxSeconds, 1000, &CModemSettings::GetTimeoutInit,
              &CModemSettings::SetTimeoutInit);
    addNumber(timeoutsForm, kTimeoutDial, 1, kMaxSeconds, 1000, &CModemSettings::GetTimeoutDial,
              &CModemSettings::SetTimeoutDial);

    auto* columns = new QGridLayout;
    columns->addWidget(computer, 0, 0);
    columns->addWidget(plant, 1, 0);
    columns->addWidget(strings, 0, 1);
    columns->addWidget(timeouts, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(DialogControls::OkCancelRow(this, IDC_OK, IDC_CANCEL));
}

CModemOptionsDlg::~CModemOptionsDlg() = default;

QLineEdit* CModemOptionsDlg::Edit(unsigned controlId) const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(controlId));
}

QCheckBox* CModemOptionsDlg::CheckBox(unsigned controlId) const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(controlId));
}

bool CModemOptionsDlg::OnInitDialog()
{
    if (!m_numbers.empty()) {
        m_numbers.front().edit->setFocus();
        m_numbers.front().edit->selectAll();
    }
    return true;
}

void CModemOptionsDlg::accept()
{
    std::vector<int> values;
    for (const NumberField& f : m_numbers) {
        const std::optional<int> value = IntegerField::Take(f.edit, f.minimum, f.maximum);
        if (!value)
            return;
        values.push_back(*value);
    }
    for (size_t i = 0; i < m_numbers.size(); ++i)
        (m_pSettings.get()->*m_numbers[i].set)(values[i] * m_numbers[i].scale);
    for (const TextField& f : m_texts)
        (m_pSettings.get()->*f.set)(f.edit->text());
    m_pSettings->SetRcNoAnswer(m_pRcNoAnswer->isChecked() ? 1 : 0);
    m_pSettings->SetEditPhoneNumber(m_pEditPhoneNumber->isChecked() ? 1 : 0);
    m_pSettings->SetExtStandardProtocol(m_pExtStandardProtocol->isChecked() ? 1 : 0);
    if (!m_pSettings->Save()) {
        ShowSettingsNotSaved();
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
