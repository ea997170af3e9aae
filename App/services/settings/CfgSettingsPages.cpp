/*
 * Implements two settings property pages. CCfgSettingsPage edits the general settings. At init it
 * loads them, fills the driver combo through CCfgDriverSettings and remembers the driver shown.
 * DoDataExchange moves the values between the controls and m_values. OnApply writes through
 * CCfgDriverSettings::Apply and shows any write failure. CCfgSettingsServicePage edits the service
 * settings, validates each number against its key's range, and writes with
 * CfgServiceSettings::Save. Both pages stay modified when a write fails, so the input is kept.
 */
#include "settings/CfgSettingsPages.h"

#include "AppSettings.h"
#include "Config.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "FileFilter.h"
#include "FileWriteFailure.h"
#include "ResourceSource.h"
#include "common/ComboChoices.h"
#include "lists/SelectDirDialog.h"
#include "settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

CCfgSettingsPage::CCfgSettingsPage(CAppSettings& settings, CComManager* manager, CBasePlant* plant, QWidget* parent)
    : CBasePropertyPage(IDD, parent), m_settings(settings), m_plant(plant), m_drivers(manager)
{
    setWindowTitle(QStringLiteral("Allgemeine Einstellungen"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The settings helpers create and tag the controls; the label gets the edit as its buddy.
    m_alarms = settingsEdit(this, IDC_ALARMS);
    grid->addWidget(settingsLabel(this, QStringLiteral("&Pfad für Alarmdateien:"), m_alarms), row, 0);
    grid->addWidget(m_alarms, row, 1);
    auto* browseAlarms = settingsButton(this, QStringLiteral("&..."), IDC_ALARMS_BROWSE);
    grid->addWidget(browseAlarms, row++, 2);

    m_helpFile = settingsEdit(this, IDC_HELP_FILE);
    grid->addWidget(settingsLabel(this, QStringLiteral("Hilfedatei für &Fehler:"), m_helpFile), row, 0);
    grid->addWidget(m_helpFile, row, 1);
    // The same key as the alarm folder's "&...": the key moves the focus between the two.
    auto* browseHelp = settingsButton(this, QStringLiteral("&..."), IDC_HELP_FILE_BROWSE);
    grid->addWidget(browseHelp, row++, 2);

    m_driver = settingsCombo(this, IDC_DRIVER);
    grid->addWidget(settingsLabel(this, QStringLiteral("&Treiber:"), m_driver), row, 0);
    grid->addWidget(m_driver, row, 1);
    m_driverSettings = settingsButton(this, QStringLiteral("&Ei&nstellungen..."), IDC_DRIVER_SETTINGS);
    grid->addWidget(m_driverSettings, row++, 2);

    grid->addWidget(settingsCheck(this, QStringLiteral("&Kommunikation beim Laden der Anlagenkonfiguration automatisch starten"),
                                  IDC_AUTOSTART),
                    row++, 0, 1, 3);

    m_remoteControl = settingsCombo(this, IDC_REMOTE_CONTROL);
    grid->addWidget(settingsLabel(this, QStringLiteral("Fe&rnsteuerung"), m_remoteControl), row, 0);
    grid->addWidget(m_remoteControl, row++, 1);
    m_visualization = settingsCombo(this, IDC_VISUALIZATION);
    grid->addWidget(settingsLabel(this, QStringLiteral("&Visualisierung"), m_visualization), row, 0);
    grid->addWidget(m_visualization, row++, 1);
    // Entries are added in the order of the string ids, so an entry's index is the value
    // DDX_CBIndex exchanges with CommRMC and CommVisual.
    for (unsigned id : kRemoteControlStrings)
        m_remoteControl->addItem(LoadResString(id));
    for (unsigned id : kVisualizationStrings)
        m_visualization->addItem(LoadResString(id));

    grid->addWidget(new QLabel(QStringLiteral("Änderungen werden sofort mit Bestätigung aktiv"), this), row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    connect(browseAlarms, &QPushButton::clicked, this, &CCfgSettingsPage::OnBrowseAlarms);
    connect(browseHelp, &QPushButton::clicked, this, &CCfgSettingsPage::OnBrowseHelpFile);
    connect(m_driverSettings, &QPushButton::clicked, this, &CCfgSettingsPage::OnDriverSettings);
}

bool CCfgSettingsPage::OnInitDialog()
{
    // Loaded on each opening, so the page starts from what the file holds now.
    m_values = CfgGeneralSettings::Load(m_settings);
    CComboChoices choices(m_driver);
    const int current = m_drivers.FillDriverCombo(choices, m_values.comDriver);
    int selection = -1;
    // Item data is an index into the driver names, not the combo row. This finds the row whose
    // data equals the index FillDriverCombo answered. With -1 no row is selected.
    for (int i = 0; i < m_driver->count() && current >= 0; ++i)
        if (m_driver->itemData(i).toLongLong() == current)
            selection = i;
    m_driver->setCurrentIndex(selection);
    // Remembered so DoDataExchange can tell whether the user picked another driver.
    m_driverAtOpening = selection;
    m_driverNameAtOpening = m_values.comDriver;
    const bool connected = m_drivers.IsConnected();
    // While connected the driver cannot change, so its combo and settings button are disabled.
    m_driver->setEnabled(!connected);
    m_driverSettings->setEnabled(!connected);
    return CBasePropertyPage::OnInitDialog();
}

void CCfgSettingsPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_ALARMS, m_values.alarms);
    DDX_Text(pDX, IDC_HELP_FILE, m_values.errorHelpFile);
    DDX_Check(pDX, IDC_AUTOSTART, m_values.comAutostart);
    // A stored value the combos do not offer shows no entry; it stays as it is unless the user
    // picks one, so polling is not withdrawn behind the user's back.
    const int storedRMC = m_values.commRMC;
    const int storedVisual = m_values.commVisual;
    DDX_CBIndex(pDX, IDC_REMOTE_CONTROL, m_values.commRMC);
    DDX_CBIndex(pDX, IDC_VISUALIZATION, m_values.commVisual);
    // Only the saving direction fixes up the driver name and any unselected combo.
    if (pDX->m_bSaveAndValidate) {
        // The entry shown at opening stands for the name stored then, also for one not
        // registered here that the entry's driver replaces; any other entry for its own name.
        if (m_driver->currentIndex() >= 0)
            m_values.comDriver = m_driver->currentIndex() == m_driverAtOpening
                ? m_driverNameAtOpening
                : m_drivers.DriverName(CComboChoices::CurrentData(m_driver));
        // An index below 0 means no entry was shown or picked, so the value loaded from the file
        // is kept. A stored value beyond the offered entries is written back unchanged.
        if (m_values.commRMC < 0)
            m_values.commRMC = storedRMC;
        if (m_values.commVisual < 0)
            m_values.commVisual = storedVisual;
    }
}

bool CCfgSettingsPage::Write()
{
    // Apply writes Alarms, selects the driver, saves the rest and registers polling again.
    const FileWriteResult written = m_drivers.Apply(m_settings, m_values, m_plant);
    if (!written)
        FileWriteFailure::Show(m_settings.GetIniFile(), written);
    // Whether everything was written decides whether OnApply accepts.
    return written.Written();
}

bool CCfgSettingsPage::OnApply()
{
    // What could not be written stays in the page, for another try or another file.
    if (!Write())
        return false;
    // The modified flag is cleared only after a successful write.
    SetModified(false);
    return true;
}

void CCfgSettingsPage::OnDriverSettings()
{
    // With no driver chosen there is nothing to edit; the dialog's result is not used.
    if (m_driver->currentIndex() < 0)
        return;
    m_drivers.EditDriverProperties(m_drivers.DriverName(CComboChoices::CurrentData(m_driver)));
}

void CCfgSettingsPage::OnBrowseAlarms()
{
    CSelectDirDialog::BrowseInto(m_alarms, this);
}

void CCfgSettingsPage::OnBrowseHelpFile()
{
    // Starts in the module directory, with the file filter taken from a resource string.
    QFileDialog dialog(this, QString(), CConfig::GetModuleDirectory(), QtFileFilter(LoadResString(IDS_HELP_FILTER)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(LoadResString(IDS_HELP_EXTENSION));
    // Only the first selected file is taken; cancelling leaves the field as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_helpFile->setText(dialog.selectedFiles().constFirst());
}

CCfgSettingsServicePage::CCfgSettingsServicePage(CAppSettings& settings, QWidget* parent)
    : CBasePropertyPage(IDD, parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Serviceeinstellungen"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // row is captured by reference, so each call fills the next grid row; a unit label is added
    // only when given.
    const auto addEdit = [&](const QString& label, unsigned id, const QString& unit = QString()) {
        QLineEdit* edit = settingsEdit(this, id);
        edit->setMaximumWidth(90);
        grid->addWidget(settingsLabel(this, label, edit), row, 0);
        grid->addWidget(edit, row, 1);
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, this), row, 2);
        ++row;
    };
    addEdit(QStringLiteral("Größe des &Datenpuffers"), IDC_DATA_BUFFER);
    addEdit(QStringLiteral("&ID des ersten Eintrags für Fernüberwachung"), IDC_VIS_START);
    addEdit(QStringLiteral("Größe des Puffers für &Fernüberwachung"), IDC_VIS_COUNT);
    grid->addWidget(settingsCheck(this, QStringLiteral("&Testmodus (Daten mit Default-Werten vorbelegen)"), IDC_TEST_MODE),
                    row++, 0, 1, 3);
    addEdit(QStringLiteral("ID für &Steuerwort"), IDC_ID_CONTROL);
    addEdit(QStringLiteral("&Pause bei der Abarbeitung von fortlaufenden Datentransfers"), IDC_IDLE_SLEEP,
            QStringLiteral("ms"));
    QLineEdit* caption = settingsEdit(this, IDC_CAPTION);
    grid->addWidget(settingsLabel(this, QStringLiteral("Text in Titel&zeile:"), caption), row, 0);
    grid->addWidget(caption, row++, 1, 1, 2);
    grid->addWidget(settingsCheck(this, QStringLiteral("&Name der Anwendung in Titelzeile anzeigen ?"), IDC_SHOW_APP_NAME),
                    row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nach dem Ändern der Einstellungen ist ein Neustart der Anwendung notwendig !"),
                               this),
                    row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
}

bool CCfgSettingsServicePage::OnInitDialog()
{
    // Loaded on each opening, like the general page.
    m_values = CfgServiceSettings::Load(m_settings);
    return CBasePropertyPage::OnInitDialog();
}

void CCfgSettingsServicePage::DoDataExchange(CDataExchange* pDX)
{
    // Each number is read and then checked against its key's range. A ComIdleSleep of 3000, for
    // example, fails the 0 to 2000 range, so the exchange reports a validation failure.
    const auto number = [pDX](unsigned id, int& value, const CfgSettingKey& key) {
        DDX_Text(pDX, id, value);
        DDV_MinMaxInt(pDX, value, key.minValue, key.maxValue);
    };
    number(IDC_DATA_BUFFER, m_values.dataBufferSize, CfgServiceSettings::kDataBufferSize);
    number(IDC_VIS_START, m_values.visValuesStartId, CfgServiceSettings::kVisValuesStartId);
    number(IDC_VIS_COUNT, m_values.visValuesCount, CfgServiceSettings::kVisValuesCount);
    DDX_Check(pDX, IDC_TEST_MODE, m_values.testMode);
    number(IDC_ID_CONTROL, m_values.idControl, CfgServiceSettings::kIdControl);
    number(IDC_IDLE_SLEEP, m_values.comIdleSleep, CfgServiceSettings::kComIdleSleep);
    DDX_Text(pDX, IDC_CAPTION, m_values.caption);
    // The caption is limited to kCaptionLength (200) characters.
    DDV_MaxChars(pDX, m_values.caption, CfgServiceSettings::kCaptionLength);
    DDX_Check(pDX, IDC_SHOW_APP_NAME, m_values.showAppName);
}

bool CCfgSettingsServicePage::Write()
{
    // The service page only writes keys; unlike the general page, nothing is applied to the
    // running plant.
    const FileWriteResult written = m_values.Save(m_settings);
    if (!written)
        FileWriteFailure::Show(m_settings.GetIniFile(), written);
    return written.Written();
}

bool CCfgSettingsServicePage::OnApply()
{
    if (!Write())
        return false;
    SetModified(false);
    return true;
}

} // namespace nb
