/*
 * Builds the modem settings dialog on a settings object of its own, made from the config. The
 * number fields go to the shared COptionFields helper, which the base dialog is given for its
 * range checks. The command texts and check boxes are kept here, and TakeOthers copies them back
 * into the settings. The 1000 on the two dialogue time-out fields pairs the settings' milliseconds
 * with the seconds shown. LabelOf looks up a control's label id, first among the text fields and
 * then among the number fields.
 */
#include "ModemOptionsDlg.h"

#include "DialogControls.h"
#include "DriverModule.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nb {

namespace {

using Field = OptionField<CModemSettings>;
using D = CModemOptionsDlg;
using S = CModemSettings;
// The template's texts; the resources replace them when the dialog shows. The time-outs of
// the modem's dialogue are shown in seconds.
const auto kRequestFields = RequestOptionFields<CModemSettings, CModemOptionsDlg>();
const Field kRcNoAnswerWait = RcNoAnswerWaitField<CModemSettings>(D::IDC_RC_NO_ANSWER_WAIT);
// Each entry: control id, label id, template text, range 1 to kMaxSeconds (60000), getter, setter
// and the factor 1000 between the stored milliseconds and the seconds shown.
const Field kTimeoutFields[] = {
    {D::IDC_TIMEOUT_INIT, 1031, "&Initialisierung", 1, D::kMaxSeconds, &S::GetTimeoutInit, &S::SetTimeoutInit, 1000},
    {D::IDC_TIMEOUT_DIAL, 1032, "Wä&hlvorgang", 1, D::kMaxSeconds, &S::GetTimeoutDial, &S::SetTimeoutDial, 1000},
};

// Ties a command-text edit to its label id and template text; the getter and setter are passed
// where the edit is made.
struct TextFieldText {
    unsigned id;
    unsigned label;
    const char* text;
};
constexpr TextFieldText kInit{D::IDC_INIT, 1021, "&Initialisierung"};
constexpr TextFieldText kConnect{D::IDC_CONNECT, 1022, "&Verbindung aufbauen (P/D#)"};
constexpr TextFieldText kDisconnect{D::IDC_DISCONNECT, 1023, "V&erbindung beenden"};
constexpr TextFieldText kPhoneNumber{D::IDC_PHONE_NUMBER, 1024, "Vorgabe für Telefon-&Nummer"};
constexpr TextFieldText kConnected{D::IDC_CONNECTED, 1025, "K&Z für Verbindung"};
// Only LabelOf searches this table; the constructor adds the edits one by one, in its own order.
constexpr TextFieldText kTextFields[] = {kInit, kConnect, kDisconnect, kPhoneNumber, kConnected};

} // namespace

unsigned CModemOptionsDlg::LabelOf(unsigned controlId)
{
    // Text edits are searched first; any other id goes to the number fields' lookup, which answers
    // 0 for a control that is not an edit.
    for (const TextFieldText& f : kTextFields)
        if (f.id == controlId)
            return f.label;
    return OptionFieldLabel<CModemSettings>({kRequestFields, {&kRcNoAnswerWait, 1}, kTimeoutFields}, controlId);
}

// m_settings refers to the base's settings object, which is a CModemSettings because it is made
// right here; m_numbers is built after it, since it needs that reference.
CModemOptionsDlg::CModemOptionsDlg(CConfig* config, QWidget* parent)
    : CSerialOptionsDlg(IDD, std::make_unique<CModemSettings>(config), parent),
      m_settings(static_cast<CModemSettings&>(*m_pBaseSettings)), m_numbers(this, m_settings)
{
    // The base dialog is given the number fields it checks when OK is pressed.
    SetNumbers(&m_numbers);
    setWindowTitle(QStringLiteral("Einstellungen für Modem"));

    auto addNumber = [&](QFormLayout* form, const Field& field) {
        QLineEdit* edit = m_numbers.Add(form, field);
        // Room for the largest number the range allows.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    };
    auto addText = [&](QFormLayout* form, const TextFieldText& text, QString (CModemSettings::*get)() const,
                       void (CModemSettings::*set)(const QString&)) {
        QLineEdit* edit = DialogControls::LabelledEdit(form, this, text.label, QString::fromUtf8(text.text), text.id);
        // The sample text sets a width that fits a modem command of about that length.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("+++~~~~ATH^M__")));
        edit->setText((m_settings.*get)());
        // Getter and setter are kept with the edit so that TakeOthers can write every text back in
        // one loop.
        m_texts.push_back({edit, get, set});
    };
    auto addCheck = [this](QFormLayout* form, unsigned id, const char* text, bool checked) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        DialogControls::SetControlId(box, id);
        box->setChecked(checked);
        // The box takes a whole row and carries its own text instead of a separate label.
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
    for (const Field& f : kRequestFields)
        addNumber(computerForm, f);

    QGroupBox* plant = group(IDC_PLANT_GROUP, QStringLiteral("Anlagenbezogene Einstellungen"));
    auto* plantForm = new QFormLayout(plant);
    // The settings store these flags as ints: any non-zero value shows as checked, and TakeOthers
    // writes back 1 or 0.
    m_pRcNoAnswer = addCheck(plantForm, IDC_RC_NO_ANSWER, "&Fernsteuerung, kein warten auf Rückmeldung",
                             m_settings.GetRcNoAnswer() != 0);
    addNumber(plantForm, kRcNoAnswerWait);
    m_pExtStandardProtocol = addCheck(plantForm, IDC_EXT_STANDARD_PROTOCOL, "Erweitertes Stan&dardprotokoll",
                                      m_settings.GetExtStandardProtocol() != 0);

    QGroupBox* strings = group(IDC_STRINGS_GROUP, QStringLiteral("Modem-Strings"));
    auto* stringsForm = new QFormLayout(strings);
    addText(stringsForm, kInit, &CModemSettings::GetInit, &CModemSettings::SetInit);
    addText(stringsForm, kConnect, &CModemSettings::GetConnect, &CModemSettings::SetConnect);
    addText(stringsForm, kDisconnect, &CModemSettings::GetDisconnect, &CModemSettings::SetDisconnect);
    addText(stringsForm, kPhoneNumber, &CModemSettings::GetPhoneNumber, &CModemSettings::SetPhoneNumber);
    m_pEditPhoneNumber = addCheck(stringsForm, IDC_EDIT_PHONE_NUMBER, "Telefon-N&ummer vom Anwender &änderbar ?",
                                  m_settings.GetEditPhoneNumber() != 0);
    addText(stringsForm, kConnected, &CModemSettings::GetConnected, &CModemSettings::SetConnected);

    QGroupBox* timeouts = group(IDC_TIMEOUTS_GROUP, QStringLiteral("Timeouts"));
    auto* timeoutsForm = new QFormLayout(timeouts);
    for (const Field& f : kTimeoutFields)
        addNumber(timeoutsForm, f);

    // Two columns: request and plant settings on the left, modem texts and dialogue time-outs on
    // the right, with OK and Cancel below.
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

void CModemOptionsDlg::TakeOthers()
{
    // Each edit's text is written back through its stored setter exactly as typed, without
    // trimming.
    for (const TextField& f : m_texts)
        (m_settings.*f.set)(f.edit->text());
    m_settings.SetRcNoAnswer(m_pRcNoAnswer->isChecked() ? 1 : 0);
    m_settings.SetEditPhoneNumber(m_pEditPhoneNumber->isChecked() ? 1 : 0);
    m_settings.SetExtStandardProtocol(m_pExtStandardProtocol->isChecked() ? 1 : 0);
}

} // namespace nb
