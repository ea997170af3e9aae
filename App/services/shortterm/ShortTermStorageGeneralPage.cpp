/*
 * Builds the general page of the short-term-storage sheet in code and drives the recorder that it
 * reaches through the document passed to SetDocument. Start and Stop act on the recorder at once,
 * then bring the buttons, the state picture and the frame's pane up to date. The autostart flag is
 * read from the installed settings in OnInitDialog and written back in OnOK, and DoDataExchange
 * moves it between the field and the check box. The device and activation labels come from the
 * stored trigger descriptions, which are read again after the trigger dialog closes.
 */
#include "shortterm/ShortTermStorageGeneralPage.h"

#include "AppSettings.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "ResourceSource.h"
#include "shortterm/StsDocument.h"
#include "shortterm/StsRecorder.h"
#include "shortterm/StsTriggerDlg.h"
#include "shortterm/TriggerSettings.h"
#include "tree/ModelSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

// The read in OnInitDialog and the write in OnOK both use this one name, and the function-local
// static builds it only once.
const QString& autostartValue()
{
    static const QString name = QStringLiteral("STSAutostart");
    return name;
}

// The state picture from the resources (a language library may bring its own).
QPixmap statePicture(unsigned bitmapId)
{
    // When the resources have no file for the id, the path is empty and a null pixmap is returned,
    // so the label shows no picture.
    const QString path = ResourceSource::module().filePath(QStringLiteral("bitmaps"), QString::number(bitmapId));
    QPixmap picture;
    if (!path.isEmpty())
        picture.load(path);
    return picture;
}

} // namespace

// Each control is registered under its IDC number, so the data exchange and the dialog helpers can
// find the control by that number.
CShortTermStorageGeneralPage::CShortTermStorageGeneralPage(QWidget* parent) : CBasePropertyPage(IDD, parent)
{
    setWindowTitle(QStringLiteral("Allgemein"));
    auto* layout = new QVBoxLayout(this);

    auto* state = new QHBoxLayout;
    m_picture = new QLabel(this);
    DialogControls::SetControlId(m_picture, IDC_PICTURE);
    m_picture->setFixedSize(36, 36);
    m_start = new QPushButton(QStringLiteral("S&tarten"), this);
    DialogControls::SetControlId(m_start, IDC_START);
    m_stop = new QPushButton(QStringLiteral("St&oppen"), this);
    DialogControls::SetControlId(m_stop, IDC_STOP);
    state->addWidget(m_picture);
    state->addWidget(m_start);
    state->addWidget(m_stop);
    state->addStretch(1);
    layout->addLayout(state);

    m_autostartBox = new QCheckBox(QStringLiteral("&Kurzzeitspeicher nach dem Laden der Konfiguration automatisch starten"), this);
    DialogControls::SetControlId(m_autostartBox, IDC_AUTOSTART);
    layout->addWidget(m_autostartBox);

    auto* trigger = new QGroupBox(QStringLiteral("Auslöser"), this);
    auto* grid = new QGridLayout(trigger);
    grid->addWidget(new QLabel(QStringLiteral("Gerät:"), trigger), 0, 0);
    m_device = new QLabel(trigger);
    DialogControls::SetControlId(m_device, IDC_DEVICE_TEXT);
    grid->addWidget(m_device, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Aktivierung:"), trigger), 1, 0);
    m_activation = new QLabel(trigger);
    DialogControls::SetControlId(m_activation, IDC_ACTIVATION_TEXT);
    grid->addWidget(m_activation, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* settingsRow = new QHBoxLayout;
    settingsRow->addStretch(1);
    m_settings = new QPushButton(QStringLiteral("&Ei&nstellungen..."), trigger);
    DialogControls::SetControlId(m_settings, IDC_SETTINGS);
    settingsRow->addWidget(m_settings);
    grid->addLayout(settingsRow, 2, 0, 1, 2);
    layout->addWidget(trigger);
    layout->addStretch(1);

    connect(m_start, &QPushButton::clicked, this, &CShortTermStorageGeneralPage::OnStart);
    connect(m_stop, &QPushButton::clicked, this, &CShortTermStorageGeneralPage::OnStop);
    connect(m_settings, &QPushButton::clicked, this, &CShortTermStorageGeneralPage::OnSettings);
}

// Returns false when no document is set or the document has no recorder.
bool CShortTermStorageGeneralPage::IsRunning() const
{
    const CStsRecorder* recorder = m_document ? m_document->GetStsRecorder() : nullptr;
    return recorder && recorder->IsRunning();
}

void CShortTermStorageGeneralPage::ReadDescriptions()
{
    TriggerDescriptions descriptions;
    // Without installed settings, the descriptions stay default-constructed and both labels are
    // set from those default values.
    if (const CAppSettings* config = CModelSettings::Installed())
        descriptions = ReadTriggerDescriptions(*config);
    m_device->setText(descriptions.tool);
    m_activation->setText(descriptions.activation);
}

bool CShortTermStorageGeneralPage::OnInitDialog()
{
    ReadDescriptions();
    const CAppSettings* config = CModelSettings::Installed();
    // A missing value reads as 0, and any nonzero stored value becomes 1; without installed
    // settings the flag is 0.
    m_autostart = config && config->GetRegInt(autostartValue(), 0) != 0 ? 1 : 0;
    // Runs after m_autostart is set, so the value that the base class's setup exchanges is the
    // stored one.
    CBasePropertyPage::OnInitDialog();
    // Runs last, once the base class has finished, so the button states and the picture reflect
    // the recorder as it is now.
    UpdatePage();
    return true;
}

void CShortTermStorageGeneralPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_AUTOSTART, m_autostart);
}

void CShortTermStorageGeneralPage::OnOK()
{
    if (CAppSettings* config = CModelSettings::Installed())
        config->SetRegInt(autostartValue(), m_autostart ? 1 : 0);
    CBasePropertyPage::OnOK();
}

void CShortTermStorageGeneralPage::UpdatePage()
{
    const bool running = IsRunning();
    // No document or no recorder disables all three buttons. With a recorder, exactly one of Start
    // and Stop is enabled.
    const bool usable = m_document && m_document->GetStsRecorder();
    m_start->setEnabled(usable && !running);
    // The trigger settings can only be opened while the recorder is stopped.
    m_settings->setEnabled(usable && !running);
    m_stop->setEnabled(usable && running);
    // Loads the picture again on every call. IDB_RUNNING is used while recording and IDB_STOPPED
    // otherwise.
    m_picture->setPixmap(statePicture(running ? IDB_RUNNING : IDB_STOPPED));
}

void CShortTermStorageGeneralPage::OnStart()
{
    // Always begins a new recording (RECORDING_NEW). The page and the pane are refreshed even when
    // there is no recorder.
    if (CStsRecorder* recorder = m_document ? m_document->GetStsRecorder() : nullptr)
        recorder->Start(RECORDING_NEW);
    UpdatePage();
    if (m_document)
        m_document->UpdateStsPane();
}

void CShortTermStorageGeneralPage::OnStop()
{
    if (CStsRecorder* recorder = m_document ? m_document->GetStsRecorder() : nullptr)
        recorder->Stop();
    UpdatePage();
    if (m_document)
        m_document->UpdateStsPane();
}

void CShortTermStorageGeneralPage::OnSettings()
{
    // Runs modally with the same document. The labels are read again whether the dialog ends with
    // OK or Cancel, because OK writes new descriptions to the installed settings.
    CStsTriggerDlg dialog(m_document, this);
    dialog.DoModal();
    ReadDescriptions();
}

} // namespace nb
