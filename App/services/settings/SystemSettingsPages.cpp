#include "settings/SystemSettingsPages.h"

#include "AppSettings.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "EnterButton.h"
#include "DialogDataExchange.h"
#include "FileFilter.h"
#include "ResourceSource.h"
#include "common/ServiceMessages.h"
#include "lists/SelectDirDialog.h"
#include "settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nb {

CSystemSettingsUserPage::CSystemSettingsUserPage(CAppSettings& settings, QWidget* parent)
    : CBasePropertyPage(IDD, parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Einstellungen"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    m_language = settingsCombo(this, IDC_LANGUAGE);
    grid->addWidget(settingsLabel(this, QStringLiteral("&Sprache:"), m_language), row, 0);
    grid->addWidget(m_language, row++, 1, 1, 2);
    grid->addWidget(settingsCheck(this, QStringLiteral("Data Logging beim &Laden der Anlagenkonfiguration automatisch starten"),
                                  IDC_AUTOSTART),
                    row++, 0, 1, 3);
    grid->addWidget(settingsCheck(this,
                                  QStringLiteral("Data Logging beim Schließe&n der Anlagenkonfiguration automatisch speichern"),
                                  IDC_AUTOSAVE),
                    row++, 0, 1, 3);
    m_file = settingsEdit(this, IDC_FILE);
    grid->addWidget(settingsLabel(this, QStringLiteral("&Datei:"), m_file), row, 0);
    grid->addWidget(m_file, row, 1);
    auto* browse = settingsButton(this, QStringLiteral("..."), IDC_FILE_BROWSE);
    grid->addWidget(browse, row++, 2);
    grid->addWidget(settingsCheck(this, QStringLiteral("Üb&erschriftenzeile ausgeben"), IDC_EXPORT_HEADER), row++, 0, 1, 3);
    QLineEdit* separator = settingsEdit(this, IDC_SEPARATOR);
    separator->setMaximumWidth(40);
    grid->addWidget(settingsLabel(this, QStringLiteral("&Trennzeichen:"), separator), row, 0);
    grid->addWidget(separator, row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    connect(browse, &QPushButton::clicked, this, &CSystemSettingsUserPage::OnBrowseFile);
}

bool CSystemSettingsUserPage::OnInitDialog()
{
    m_values = CSystemUserSettings::Load(m_settings);
    m_languages = CSystemUserSettings::Languages(m_settings);
    m_language->clear();
    m_language->addItems(m_languages);
    m_languageIndex = CSystemUserSettings::LanguageIndex(m_languages, m_values.language);
    // What the list shows at opening: a later choice of the same entry is no change.
    m_languageAtOpening = m_languageIndex >= 0 ? m_languages[m_languageIndex] : m_values.language;
    return CBasePropertyPage::OnInitDialog();
}

void CSystemSettingsUserPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_CBIndex(pDX, IDC_LANGUAGE, m_languageIndex);
    DDX_Check(pDX, IDC_AUTOSTART, m_values.dataLoggingAutostart);
    DDX_Check(pDX, IDC_AUTOSAVE, m_values.dataLoggingAutosave);
    DDX_Text(pDX, IDC_FILE, m_values.autosaveFile);
    DDX_Check(pDX, IDC_EXPORT_HEADER, m_values.exportHeader);
    DDX_Text(pDX, IDC_SEPARATOR, m_values.separator);
    DDV_MaxChars(pDX, m_values.separator, 1);
    if (!pDX->m_bSaveAndValidate)
        return;
    m_values.language = m_languageIndex >= 0 ? m_languages[m_languageIndex] : m_languageAtOpening;
    unsigned focus = 0;
    if (const unsigned message = m_values.Validate(&focus)) {
        pDX->PrepareEditCtrl(focus);
        ShowExclamation(message);
        pDX->Fail();
    }
}

void CSystemSettingsUserPage::OnOK()
{
    m_values.Save(m_settings, m_languageAtOpening);
    CBasePropertyPage::OnOK();
}

void CSystemSettingsUserPage::OnBrowseFile()
{
    QFileDialog dialog(this, QString(), m_file->text(), QtFileFilter(LoadResString(IDS_FILE_FILTER)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("LLO"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_file->setText(dialog.selectedFiles().constFirst());
}

CSystemSettingsPathsPage::CSystemSettingsPathsPage(CAppSettings& settings, QWidget* parent)
    : CBasePropertyPage(IDD, parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Pfade"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    DialogControls::SetControlId(m_list, IDC_LIST);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({LoadResString(IDS_COLUMN_VARIABLE), LoadResString(IDS_COLUMN_PATH)});
    m_list->setMinimumHeight(160);
    layout->addWidget(m_list, 1);

    auto* grid = new QGridLayout;
    m_name = settingsEdit(this, IDC_NAME);
    m_path = settingsEdit(this, IDC_PATH);
    grid->addWidget(settingsLabel(this, QStringLiteral("&Variable:"), m_name), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(settingsLabel(this, QStringLiteral("&Pfad:"), m_path), 1, 0);
    grid->addWidget(m_path, 1, 1);
    auto* browse = settingsButton(this, QStringLiteral("&..."), IDC_BROWSE);
    grid->addWidget(browse, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* add = settingsButton(this, QStringLiteral("&Neu"), IDC_NEW);
    auto* set = settingsButton(this, QStringLiteral("&Setzen"), IDC_SET);
    auto* remove = settingsButton(this, QStringLiteral("&Löschen"), IDC_DELETE);
    buttons->addWidget(add);
    buttons->addWidget(set);
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    // The highlighted entry is the selected one, whether a click or a key moved there. The
    // list's current row alone is none: the list makes its first row current, unhighlighted,
    // when it gets the focus, and "Setzen" or "Löschen" must not act on it then.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
        OnSelect(selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.constFirst()));
    });
    // A click on the highlighted entry copies it into the fields again; a Ctrl+click that took
    // the highlight away leaves nothing chosen.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->isSelected())
            OnSelect(m_list->indexOfTopLevelItem(item));
    });
    connect(add, &QPushButton::clicked, this, &CSystemSettingsPathsPage::OnNew);
    connect(set, &QPushButton::clicked, this, &CSystemSettingsPathsPage::OnSet);
    // "Setzen" appends a new name and changes the highlighted entry.
    m_entry = EnterButton::Install({m_name, m_path}, set);
    connect(remove, &QPushButton::clicked, this, &CSystemSettingsPathsPage::OnDelete);
    connect(browse, &QPushButton::clicked, this, &CSystemSettingsPathsPage::OnBrowse);
}

bool CSystemSettingsPathsPage::OnInitDialog()
{
    m_variables.Load(m_settings);
    fillList();
    return CBasePropertyPage::OnInitDialog();
}

void CSystemSettingsPathsPage::resizeEvent(QResizeEvent* event)
{
    CBasePropertyPage::resizeEvent(event);
    fitColumns();
}

void CSystemSettingsPathsPage::showEvent(QShowEvent* event)
{
    CBasePropertyPage::showEvent(event);
    fitColumns();
}

void CSystemSettingsPathsPage::fitColumns()
{
    // A third of the width for the name, the rest for the path.
    m_list->setColumnWidth(0, m_list->width() / 3);
}

void CSystemSettingsPathsPage::fillList()
{
    // Refilling is no choice of the user's: the selection stays the variables'.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const auto& [name, path] : m_variables.Entries())
        m_list->addTopLevelItem(new QTreeWidgetItem({name, path}));
    if (m_variables.GetSelected() >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(m_variables.GetSelected()));
}

void CSystemSettingsPathsPage::OnSelect(int row)
{
    m_variables.Select(row);
    if (row < 0 || row >= int(m_variables.Entries().size()))
        return;
    m_name->setText(m_variables.Entries()[size_t(row)].first);
    m_path->setText(m_variables.Entries()[size_t(row)].second);
}

void CSystemSettingsPathsPage::OnNew()
{
    if (m_variables.New(m_name->text(), m_path->text()) == 0)
        fillList();
}

void CSystemSettingsPathsPage::OnSet()
{
    if (m_variables.Set(m_name->text(), m_path->text()) != 0)
        return;
    // Closed with Enter, the entry is done: what is typed next is another one, not a change of
    // this one. A click leaves the fields as they are, and the entry chosen only when the user
    // had chosen it: an appended one is not, so the next "Setzen" appends again.
    if (m_entry->ByEnter())
        m_variables.Select(-1);
    fillList();
    if (m_entry->ByEnter())
        m_entry->Clear();
}

void CSystemSettingsPathsPage::OnDelete()
{
    m_variables.Delete();
    fillList();
}

void CSystemSettingsPathsPage::OnBrowse()
{
    CSelectDirDialog::BrowseInto(m_path, this);
}

void CSystemSettingsPathsPage::OnOK()
{
    m_variables.Save(m_settings);
    CBasePropertyPage::OnOK();
}

} // namespace nb
