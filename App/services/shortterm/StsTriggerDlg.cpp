/*
 * Edits the recorder's trigger settings in a modal dialog: the device, one of three activation
 * modes (a fault value, a recorded value over a limit, or a visual id compared with a number), the
 * four times and the file name. The constructor copies the recorder's settings into m_settings,
 * which the controls edit, and into m_opening, which is used only to preselect entries.
 * OnInitDialog fills the device combo and selects the stored device. FillDeviceCombos then fills
 * the three combos that depend on that device. On OK, accept runs the data exchange and then
 * Validate, which reads the chosen mode's controls, writes the trigger descriptions and hands the
 * settings to the recorder. m_filling stops the device combo's handler from refilling the other
 * combos while they are being filled.
 */
#include "shortterm/StsTriggerDlg.h"

#include "AppSettings.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "FileWriteFailure.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "TabOrder.h"
#include "UserException.h"
#include "alarms/AlarmSource.h"
#include "common/ComboChoices.h"
#include "shortterm/StsDocument.h"
#include "shortterm/StsRecorder.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ModelSettings.h"
#include "values/BaseValue.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace nb {

namespace {

// Only the entry the model chooses is selected: a combo box selects its first entry as it is
// filled, a choice the user never made that OK must not arm.
class ModelChoice : public CComboChoices {
public:
    using CComboChoices::CComboChoices;
    // Records the entry that the model would select instead of selecting it, so the caller can
    // apply just that choice after filling.
    void SetCurSel(int index) override { m_chosen = index; }
    int Chosen() const { return m_chosen; }

private:
    // -1 means the model chose no entry, and setCurrentIndex(-1) then leaves the combo with no
    // selection.
    int m_chosen = -1;
};

// Returns 0 when nothing is selected. Otherwise it returns the item's data: an object pointer for
// the device and value combos, or the visual id for m_visualId.
intptr_t itemData(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : intptr_t(combo->currentData().toLongLong());
}

template <class T>
T* objectOf(const QComboBox* combo)
{
    // A null pointer or an object of another type gives nullptr, so callers only need to check the
    // result.
    return dynamic_cast<T*>(reinterpret_cast<CObject*>(itemData(combo)));
}

QComboBox* makeCombo(QWidget* parent, unsigned id)
{
    auto* combo = new QComboBox(parent);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sets the minimum width to 18 characters; the operator combo lowers this to 4 after creation.
    combo->setMinimumContentsLength(18);
    DialogControls::SetControlId(combo, id);
    return combo;
}

QLineEdit* makeEdit(QWidget* parent, unsigned id)
{
    auto* edit = new QLineEdit(parent);
    DialogControls::SetControlId(edit, id);
    return edit;
}

QLabel* makeLabel(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

} // namespace

CStsTriggerDlg::CStsTriggerDlg(CStsDocument* document, QWidget* parent)
    : CBaseDialog(IDD, parent), m_document(document)
{
    // Without a document or a recorder, m_settings keeps the default TriggerSettings.
    if (CStsRecorder* recorder = document ? document->GetStsRecorder() : nullptr)
        m_settings = recorder->GetSettings();
    // This is the snapshot used for preselection, so later edits to m_settings never change what a
    // refill selects.
    m_opening = m_settings;

    setWindowTitle(QStringLiteral("Einstellungen"));
    auto* layout = new QVBoxLayout(this);

    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(makeLabel(this, QStringLiteral("Gerät:")));
    m_device = makeCombo(this, IDC_DEVICE);
    deviceRow->addWidget(m_device, 1);
    layout->addLayout(deviceRow);

    auto* activation = new QGroupBox(QStringLiteral("Aktivierung"), this);
    auto* grid = new QGridLayout(activation);
    m_modeError = new QRadioButton(QStringLiteral("&Fehler"), activation);
    DialogControls::SetControlId(m_modeError, IDC_MODE_ERROR);
    m_faultValue = makeCombo(activation, IDC_FAULT_VALUE);
    grid->addWidget(m_modeError, 0, 0);
    grid->addWidget(m_faultValue, 0, 1, 1, 3);

    m_modeLimit = new QRadioButton(QStringLiteral("ü&berschreiten eines Grenzwertes"), activation);
    DialogControls::SetControlId(m_modeLimit, IDC_MODE_LIMIT);
    m_recordedValue = makeCombo(activation, IDC_RECORDED_VALUE);
    m_limit = makeEdit(activation, IDC_LIMIT);
    m_unit = makeLabel(activation, QString());
    DialogControls::SetControlId(m_unit, IDC_UNIT);
    grid->addWidget(m_modeLimit, 1, 0);
    grid->addWidget(m_recordedValue, 1, 1);
    grid->addWidget(m_limit, 1, 2);
    grid->addWidget(m_unit, 1, 3);

    m_modeOperator = new QRadioButton(QStringLiteral("&manueller Wert"), activation);
    DialogControls::SetControlId(m_modeOperator, IDC_MODE_OPERATOR);
    m_visualId = makeCombo(activation, IDC_VISUAL_ID);
    m_operator = makeCombo(activation, IDC_OPERATOR);
    m_operator->setMinimumContentsLength(4);
    m_comparand = makeEdit(activation, IDC_COMPARAND);
    grid->addWidget(m_modeOperator, 2, 0);
    grid->addWidget(m_visualId, 2, 1);
    grid->addWidget(m_operator, 2, 2);
    grid->addWidget(m_comparand, 2, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(activation);

    auto* times = new QGroupBox(QStringLiteral("Zeiten"), this);
    auto* timeGrid = new QGridLayout(times);
    m_atIssue = makeEdit(times, IDC_AT_ISSUE);
    m_samplingRate = makeEdit(times, IDC_SAMPLING_RATE);
    m_holdBack = makeEdit(times, IDC_HOLD_BACK);
    m_followUp = makeEdit(times, IDC_FOLLOW_UP);
    const std::pair<QString, QLineEdit*> rows[] = {
        {QStringLiteral("Ansprechzeit [s]:"), m_atIssue},
        {QStringLiteral("Abtastrate [s]:"), m_samplingRate},
        {QStringLiteral("Vorlaufzeit [s]:"), m_holdBack},
        {QStringLiteral("Nachlaufzeit [s]:"), m_followUp},
    };
    for (int i = 0; i < 4; ++i) {
        // Places two label and edit pairs on each row. For example, i = 3 gives row 1, with the
        // label in column 2 and the edit in column 3.
        timeGrid->addWidget(makeLabel(times, rows[i].first), i / 2, (i % 2) * 2);
        timeGrid->addWidget(rows[i].second, i / 2, (i % 2) * 2 + 1);
    }
    layout->addWidget(times);

    auto* fileRow = new QGridLayout;
    fileRow->addWidget(makeLabel(this, QStringLiteral("Dateiname:")), 0, 0);
    m_filename = makeEdit(this, IDC_FILENAME);
    fileRow->addWidget(m_filename, 0, 1);
    fileRow->addWidget(makeLabel(this, QStringLiteral("Speicherbedarf:")), 1, 0);
    m_storage = makeLabel(this, QString());
    DialogControls::SetControlId(m_storage, IDC_STORAGE);
    fileRow->addWidget(m_storage, 1, 1);
    layout->addLayout(fileRow);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    DialogControls::SetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    DialogControls::SetControlId(cancel, IDCANCEL);
    auto* help = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
    DialogControls::SetControlId(help, IDC_HELP_BUTTON);
    connect(buttons, &QDialogButtonBox::accepted, this, &CStsTriggerDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CStsTriggerDlg::reject);
    layout->addWidget(buttons);

    // A change of device refills the dependent combos without preselection, so nothing in them is
    // selected until the user chooses.
    connect(m_device, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            FillDeviceCombos(false);
    });
    // activated and textEdited fire only on user actions. Choosing a value or typing a number
    // therefore checks that row's mode, but filling the controls from code does not.
    connect(m_faultValue, &QComboBox::activated, this, [this] { CheckMode(IDC_MODE_ERROR); });
    connect(m_recordedValue, &QComboBox::activated, this, [this] {
        UpdateUnit();
        CheckMode(IDC_MODE_LIMIT);
    });
    connect(m_limit, &QLineEdit::textEdited, this, [this] { CheckMode(IDC_MODE_LIMIT); });
    connect(m_visualId, &QComboBox::activated, this, [this] { CheckMode(IDC_MODE_OPERATOR); });
    connect(m_operator, &QComboBox::activated, this, [this] { CheckMode(IDC_MODE_OPERATOR); });
    connect(m_comparand, &QLineEdit::textEdited, this, [this] { CheckMode(IDC_MODE_OPERATOR); });
    // textChanged also fires when text is set from code, so filling these edits refreshes the
    // storage estimate too.
    for (QLineEdit* edit : {m_samplingRate, m_holdBack, m_followUp})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateStorage(); });

    // Tab follows the controls' order: the device, the three modes, each mode's choices, the
    // times, the file name, then the buttons.
    TabOrder::SetChain({m_device, m_modeError, m_modeLimit, m_modeOperator, m_faultValue, m_recordedValue, m_limit,
                        m_visualId, m_operator, m_comparand, m_atIssue, m_samplingRate, m_holdBack, m_followUp,
                        m_filename, ok, cancel, help});
}

bool CStsTriggerDlg::OnInitDialog()
{
    // While this flag is set, the setCurrentIndex calls below do not trigger FillDeviceCombos
    // through the change handler.
    m_filling = true;
    if (CBasePlant* plant = m_document ? m_document->GetPlant() : nullptr) {
        CComboChoices devices(m_device);
        plant->FillToolCombo(devices);
    }
    int device = -1;
    // Tries each entry in turn. A stored DeviceNo of 0 takes the first entry that holds a tool. If
    // nothing matches, device stays -1, no tool is selected and Validate refuses OK.
    for (int i = 0; i < m_device->count(); ++i) {
        m_device->setCurrentIndex(i);
        const CBaseTool* tool = SelectedTool();
        if (tool && (m_settings.DeviceNo == 0 || tool->GetDeviceNr() == m_settings.DeviceNo)) {
            device = i;
            break;
        }
    }
    m_device->setCurrentIndex(device);
    // The six operator texts come from six consecutive string ids starting at IDS_OPERATOR_FIRST,
    // and the combo index is the stored Operator.
    for (unsigned i = 0; i < 6; ++i)
        m_operator->addItem(LoadResString(IDS_OPERATOR_FIRST + i));
    // A stored operator outside 0 to 5 leaves the combo with no selection.
    m_operator->setCurrentIndex(m_settings.Operator >= 0 && m_settings.Operator < 6 ? m_settings.Operator : -1);
    // Preselects the stored fault value, recorded value or visual id for the device chosen above.
    FillDeviceCombos(true);
    m_filling = false;
    // Runs only after every combo is filled and m_filling is cleared again.
    CBaseDialog::OnInitDialog();
    // Computes the estimate once the base class has run, using whatever the time edits then
    // contain.
    UpdateStorage();
    m_device->setFocus(Qt::OtherFocusReason);
    return true;
}

CBaseTool* CStsTriggerDlg::SelectedTool() const
{
    return objectOf<CBaseTool>(m_device);
}

void CStsTriggerDlg::FillDeviceCombos(bool preselect)
{
    // Saves the previous flag and restores it at the end, so a call from OnInitDialog leaves
    // m_filling set until OnInitDialog clears it itself.
    const bool filling = m_filling;
    m_filling = true;
    m_faultValue->clear();
    m_recordedValue->clear();
    m_visualId->clear();
    if (const CBaseTool* tool = SelectedTool()) {
        // Without preselection, mode is -1. No mode test below then matches, so IDs and bitmasks
        // of 0 are passed and every combo stays unselected.
        const int mode = preselect ? m_opening.Mode : -1;
        // Only what the stored settings name is selected.
        const bool byFault = mode == TriggerSettings::MODE_ERROR_BITS;
        ModelChoice faults(m_faultValue);
        // The stored ID and bitmask are passed only when the stored mode is the fault mode;
        // otherwise 0 is passed.
        tool->FillAlarmValueCombo(faults, byFault ? m_opening.ID : 0, byFault ? m_opening.Bitmask : 0, false);
        m_faultValue->setCurrentIndex(faults.Chosen());
        const bool byLimit = mode == TriggerSettings::MODE_LIMIT;
        ModelChoice recorded(m_recordedValue);
        tool->FillRecordedValueCombo(recorded, byLimit ? m_opening.ID : 0, false);
        m_recordedValue->setCurrentIndex(recorded.Chosen());
        const uint16_t start = CModelSettings::VisValuesStartID();
        const uint16_t count = CModelSettings::VisValuesCount();
        const QString pattern = LoadResString(IDS_VISUAL_ID);
        int selection = -1;
        // Each entry shows its position n and carries start + n as data. For example, a start of
        // 500 and a count of 3 give ids 500, 501 and 502 under 0, 1 and 2. Only the first id that
        // matches the stored one is selected.
        for (int n = 0; n < count; ++n) {
            const uint16_t id = uint16_t(start + n);
            m_visualId->addItem(FormatTextArgs(pattern, {QString::number(n)}), QVariant::fromValue<qlonglong>(id));
            if (mode == TriggerSettings::MODE_OPERATOR && id == m_opening.ID && selection < 0)
                selection = n;
        }
        m_visualId->setCurrentIndex(selection);
    }
    // Runs after m_recordedValue has its new selection, or none.
    UpdateUnit();
    m_filling = filling;
}

void CStsTriggerDlg::UpdateUnit()
{
    const CBaseValue* value = objectOf<CBaseValue>(m_recordedValue);
    // Clears the unit when no recorded value is selected.
    m_unit->setText(value ? value->GetUnitText() : QString());
}

// Checks exactly the radio button of the given id and clears the other two.
void CStsTriggerDlg::CheckMode(unsigned id)
{
    m_modeError->setChecked(id == IDC_MODE_ERROR);
    m_modeLimit->setChecked(id == IDC_MODE_LIMIT);
    m_modeOperator->setChecked(id == IDC_MODE_OPERATOR);
}

QString CStsTriggerDlg::GetStorageText() const
{
    return m_storage->text();
}

void CStsTriggerDlg::UpdateStorage()
{
    bool rateOk = false;
    bool holdOk = false;
    bool followOk = false;
    const int rate = m_samplingRate->text().trimmed().toInt(&rateOk);
    const int hold = m_holdBack->text().trimmed().toInt(&holdOk);
    const int follow = m_followUp->text().trimmed().toInt(&followOk);
    CBasePlant* plant = m_document ? m_document->GetPlant() : nullptr;
    // Leaves the estimate empty when any of the three edits is not an integer or no plant is open.
    if (!rateOk || !holdOk || !followOk || !plant) {
        m_storage->clear();
        return;
    }
    RecordingBufferInfo info;
    // A rate of 0 or below counts as 1.
    info.interval = std::max(rate, 1);
    // Adds in 64 bits and clamps the sum to the range 0 to INT32_MAX, so two large values cannot
    // overflow. For example, 30 and 60 give a span of 90.
    info.span = int32_t(std::clamp<int64_t>(int64_t(hold) + follow, 0, INT32_MAX));
    plant->GetRecordingBufferInfo(RECORDING_DATALOG, info);
    // Shows whole kilobytes, rounded down, so 5000 bytes show as 4.
    m_storage->setText(FormatTextArgs(QStringLiteral("%d kB"), {QString::number(info.totalBytes / 1024)}));
}

void CStsTriggerDlg::DoDataExchange(CDataExchange* pDX)
{
    // A stored mode outside 0 to 2 is exchanged as -1, which checks no radio button. If none is
    // checked when saving, the stored mode is kept.
    int mode = m_settings.Mode >= 0 && m_settings.Mode <= 2 ? m_settings.Mode : -1;
    DDX_Radio(pDX, IDC_MODE_ERROR, mode);
    if (pDX->m_bSaveAndValidate && mode >= 0)
        m_settings.Mode = mode;

    // Each edit shows the stored value of its own mode only: DLValue is the limit of mode 1 and
    // Bitmask the comparand of mode 2, while in mode 0 Bitmask holds the fault's bits. Only the
    // edit of the chosen mode is taken, once its choice is checked (Validate).
    if (!pDX->m_bSaveAndValidate) {
        m_limit->setText(mode == TriggerSettings::MODE_LIMIT ? QString::number(m_settings.DLValue) : QString());
        m_comparand->setText(mode == TriggerSettings::MODE_OPERATOR ? QString::number(m_settings.Bitmask) : QString());
    }

    // The values pass through locals and reach m_settings only after every range check in this
    // method has succeeded. The sampling and at-issue times must lie between 1 and 1000, and the
    // hold-back and follow-up times between 1 and 10000.
    int atIssue = m_settings.AtIssueTime;
    DDX_Text(pDX, IDC_AT_ISSUE, atIssue);
    DDV_MinMaxInt(pDX, atIssue, 1, 1000);
    int rate = m_settings.SamplingRate;
    DDX_Text(pDX, IDC_SAMPLING_RATE, rate);
    DDV_MinMaxInt(pDX, rate, 1, 1000);
    int holdBack = m_settings.HoldBackTime;
    DDX_Text(pDX, IDC_HOLD_BACK, holdBack);
    DDV_MinMaxInt(pDX, holdBack, 1, 10000);
    int followUp = m_settings.FollowUpTime;
    DDX_Text(pDX, IDC_FOLLOW_UP, followUp);
    DDV_MinMaxInt(pDX, followUp, 1, 10000);
    QString filename = m_settings.Filename;
    DDX_Text(pDX, IDC_FILENAME, filename);
    DDV_MaxChars(pDX, filename, TriggerSettings::kFilenameLength);

    if (pDX->m_bSaveAndValidate) {
        m_settings.AtIssueTime = atIssue;
        m_settings.SamplingRate = rate;
        m_settings.HoldBackTime = holdBack;
        m_settings.FollowUpTime = followUp;
        m_settings.Filename = filename;
    }
}

void CStsTriggerDlg::accept()
{
    // The exchange may already have stored a new mode before a later range check or Validate
    // fails. The snapshot restores m_settings in that case, so a second OK starts from the same
    // values.
    const TriggerSettings before = m_settings;
    if (!UpdateData(true) || !Validate()) {
        m_settings = before;
        return;
    }
    done(IDOK);
}

bool CStsTriggerDlg::Validate()
{
    // Shows the prompt, moves the focus to the control that caused it and returns false for the
    // caller to pass on.
    auto refuse = [this](unsigned stringId, QWidget* focus) {
        CDataExchange::ShowPromptId(stringId);
        if (focus)
            focus->setFocus();
        return false;
    };
    // An unsigned 16-bit number from an edit, with the class library's prompts.
    auto readWord = [this](unsigned id, uint16_t& out) {
        // Accepts values from 0 up to 0xFFFF, so "42" gives 42 and "70000" is refused with a
        // prompt. out is written only when the exchange succeeds.
        uint64_t value = 0;
        if (!CDataExchange::Run(this, true, [&](CDataExchange* pDX) { DDX_TextUnsigned(pDX, id, value, 0xFFFF); }))
            return false;
        out = uint16_t(value);
        return true;
    };
    const CBaseTool* tool = SelectedTool();
    if (!tool)
        return refuse(IDS_NO_DEVICE, m_device);
    // Works on a copy, so m_settings changes only once the descriptions and the recorder's
    // settings have been written.
    TriggerSettings s = m_settings;
    s.DeviceNo = tool->GetDeviceNr();
    // Keeps the stored operator when none is selected.
    if (m_operator->currentIndex() >= 0)
        s.Operator = m_operator->currentIndex();
    QString activation;
    // The mode was just stored by the exchange. With no mode, ID and Bitmask stay as stored and
    // the activation text stays empty.
    switch (s.Mode) {
    case TriggerSettings::MODE_ERROR_BITS: {
        const CBaseValue* value = objectOf<CBaseValue>(m_faultValue);
        if (!value)
            return refuse(IDS_NO_FAULT_VALUE, m_faultValue);
        s.ID = value->GetId();
        // Only an alarm source supplies a bit mask; for other values the stored Bitmask stays.
        if (const auto* source = dynamic_cast<const CAlarmSource*>(value))
            s.Bitmask = source->GetAlarmBitMask();
        activation = FormatTextArgs(LoadResString(IDS_ACTIVATION_ERROR), {m_faultValue->currentText()});
        break;
    }
    case TriggerSettings::MODE_LIMIT: {
        const CBaseValue* value = objectOf<CBaseValue>(m_recordedValue);
        if (!value)
            return refuse(IDS_NO_RECORDED_VALUE, m_recordedValue);
        s.ID = value->GetId();
        if (!readWord(IDC_LIMIT, s.DLValue))
            return false;
        activation = FormatTextArgs(LoadResString(IDS_ACTIVATION_LIMIT),
                                    {m_recordedValue->currentText(), QString::number(s.DLValue)});
        break;
    }
    case TriggerSettings::MODE_OPERATOR:
        if (m_visualId->currentIndex() < 0)
            return refuse(IDS_NO_VISUAL_ID, m_visualId);
        if (!readWord(IDC_COMPARAND, s.Bitmask))
            return false;
        // Takes the id that FillDeviceCombos stored as item data (start + n), not the position
        // shown in the combo.
        s.ID = uint16_t(itemData(m_visualId));
        activation = FormatTextArgs(LoadResString(IDS_ACTIVATION_OPERATOR),
                                    {m_visualId->currentText(), m_operator->currentText(), QString::number(s.Bitmask)});
        break;
    default:
        break;
    }
    if (s.Filename.trimmed().isEmpty())
        return refuse(IDS_NO_FILENAME, m_filename);
    // The pattern names a file in the data-logging folder, never a folder elsewhere.
    if (s.Filename.contains(QLatin1Char('/')))
        return refuse(IDS_FILENAME_WITH_FOLDER, m_filename);

    // What could not be written keeps the dialog open, as the settings sheets do.
    CAppSettings* config = CModelSettings::Installed();
    FileWriteResult written;
    if (config)
        written = WriteTriggerDescriptions(*config, {m_device->currentText(), activation});
    // Hands the settings to the recorder only when there is one and the descriptions were written
    // first.
    if (CStsRecorder* recorder = m_document ? m_document->GetStsRecorder() : nullptr; recorder && written)
        written = recorder->SetSettings(s);
    if (!written) {
        // Reports the failure for the settings' ini file, or with an empty name when no settings
        // are installed.
        FileWriteFailure::Show(config ? config->GetIniFile() : QString(), written);
        return false;
    }
    // Commits the settings only after everything was written, and accept then closes the dialog.
    m_settings = s;
    return true;
}

} // namespace nb
