#include "CanBoardDlg.h"

#include "CanBoardDirectory.h"
#include "CanBoardSelectDlg.h"
#include "CanIdMappingDlg.h"
#include "Config.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "DriverModule.h"
#include "DriverUserInterface.h"
#include "MessageService.h"
#include "ResourceSource.h"

#include <QCanBus>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

const CCanBoardDlg::BaudRate CCanBoardDlg::kBaudRates[9] = {
    {"10 KB", 0x1C31},  {"20 KB", 0x1C18},  {"50 KB", 0x1C09},  {"100 KB", 0x1C04},  {"125 KB", 0x1C03},
    {"250 KB", 0x1C01}, {"500 KB", 0x1C00}, {"800 KB", 0x1600}, {"1000 KB", 0x1400},
};

namespace {

void select(QComboBox* combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

template <typename Set>
void take(QComboBox* combo, Set set)
{
    if (combo->currentIndex() >= 0)
        set(combo->currentData().toInt());
}

} // namespace

CCanBoardDlg::CCanBoardDlg(CanSettingsFactory factory, CConfig* config, int standard, int extended,
                           QWidget* parent)
    : CBaseDialog(IDD, parent), m_factory(factory), m_pConfig(config), m_pSettings(factory(config))
{
    m_pSettings->Load();
    // The texts are the dialog template's; the resources replace them when the dialog shows.
    setWindowTitle(QStringLiteral("Einstellungen für CAN"));

    m_pFields = new QGridLayout;
    int row = 0;
    auto addRow = [&](unsigned labelId, const QString& text, QWidget* control, unsigned id) {
        auto* label = new QLabel(text, this);
        DialogControls::SetControlId(label, labelId);
        DialogControls::SetControlId(control, id);
        label->setBuddy(control);
        m_pFields->addWidget(label, row, 0);
        m_pFields->addWidget(control, row, 1);
        ++row;
    };
    auto* boardName = new QLineEdit(this);
    boardName->setReadOnly(true);
    addRow(IDC_BOARD_LABEL, QStringLiteral("&Karte:"), boardName, IDC_BOARD_NAME);
    auto* selectBoard = new QPushButton(QStringLiteral("..."), this);
    DialogControls::SetControlId(selectBoard, IDC_SELECT_BOARD);
    selectBoard->setAutoDefault(false);
    selectBoard->setMaximumWidth(selectBoard->fontMetrics().horizontalAdvance(selectBoard->text()) + 24);
    m_pFields->addWidget(selectBoard, row - 1, 2);
    connect(selectBoard, &QPushButton::clicked, this, &CCanBoardDlg::onSelectBoard);
    m_pPlugin = new QComboBox(this);
    addRow(IDC_PLUGIN_LABEL, QStringLiteral("Pl&ugin:"), m_pPlugin, IDC_PLUGIN);
    m_pInterface = new QComboBox(this);
    m_pInterface->setEditable(true);
    m_pInterface->setMinimumContentsLength(28);
    addRow(IDC_INTERFACE_LABEL, QStringLiteral("Int&erface:"), m_pInterface, IDC_INTERFACE);
    auto* protocol = new QComboBox(this);
    addRow(IDC_PROTOCOL_LABEL, QStringLiteral("&Protokol:"), protocol, IDC_PROTOCOL);
    auto* chip = new QComboBox(this);
    addRow(IDC_CHIP_LABEL, QStringLiteral("&Chip:"), chip, IDC_CHIP);
    auto* baud = new QComboBox(this);
    addRow(IDC_BAUD_LABEL, QStringLiteral("&Baudrate:"), baud, IDC_BAUD);

    protocol->addItem(QStringLiteral("Std."), standard);
    protocol->addItem(QStringLiteral("Ext."), extended);
    chip->addItem(QStringLiteral("CAN 1"), 0);
    chip->addItem(QStringLiteral("CAN 2"), 1);
    for (const BaudRate& rate : kBaudRates)
        baud->addItem(QString::fromLatin1(rate.text), rate.baud);
    m_pPlugin->addItems(QCanBus::instance()->plugins());

    auto addButton = [this](unsigned id, const QString& text) {
        auto* button = new QPushButton(text, this);
        DialogControls::SetControlId(button, id);
        button->setAutoDefault(false);
        return button;
    };
    QPushButton* ok = addButton(IDC_OK, QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = addButton(IDC_CANCEL, QStringLiteral("Abbrechen"));
    QPushButton* options = addButton(IDC_OPTIONS, QStringLiteral("Op&tionen..."));
    QPushButton* mapping = addButton(IDC_ID_MAPPING, QStringLiteral("CAN-&ID..."));
    connect(ok, &QPushButton::clicked, this, &CCanBoardDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCanBoardDlg::reject);
    connect(options, &QPushButton::clicked, this, &CCanBoardDlg::onOptions);
    connect(mapping, &QPushButton::clicked, this, &CCanBoardDlg::onIdMapping);
    connect(m_pPlugin, &QComboBox::currentTextChanged, this, [this] {
        fillInterfaces();
        showInterface();
    });
    connect(chip, &QComboBox::currentIndexChanged, this, &CCanBoardDlg::showInterface);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addSpacing(12);
    buttons->addWidget(options);
    buttons->addWidget(mapping);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(m_pFields);
    layout->addLayout(buttons);
}

CCanBoardDlg::~CCanBoardDlg() = default;

QComboBox* CCanBoardDlg::Combo(unsigned controlId) const
{
    return qobject_cast<QComboBox*>(GetDlgItem(controlId));
}

void CCanBoardDlg::ShowBoard()
{
    // The entry that a connect would find now: the board's own, else the default.
    CanBoardDirectory::setRegistryKey(m_pConfig ? m_pConfig->RegistryKey().GetSubkeyPath() : QString());
    const QString key = BoardKey();
    const std::optional<CanBoardDirectory::Entry> entry = CanBoardDirectory::lookup(key);
    m_storedPlugin = entry ? entry->plugin : QString();
    m_storedInterfaces = entry ? entry->interfaces : QStringList();
    qobject_cast<QLineEdit*>(GetDlgItem(IDC_BOARD_NAME))->setText(key);
    const bool byKey = ChoosesBoardByKey();
    for (unsigned id : {IDC_BOARD_LABEL, IDC_BOARD_NAME, IDC_SELECT_BOARD})
        GetDlgItem(id)->setVisible(byKey);

    const QSignalBlocker quiet(m_pPlugin);
    if (!m_storedPlugin.isEmpty() && m_pPlugin->findText(m_storedPlugin) < 0)
        m_pPlugin->addItem(m_storedPlugin);
    m_pPlugin->setCurrentIndex(m_pPlugin->findText(m_storedPlugin));
    fillInterfaces();
    showInterface();
}

void CCanBoardDlg::fillInterfaces()
{
    const QString text = m_pInterface->currentText();
    m_pInterface->clear();
    const QString plugin = m_pPlugin->currentText();
    if (!plugin.isEmpty()) {
        for (const QCanBusDeviceInfo& info : QCanBus::instance()->availableDevices(plugin))
            m_pInterface->addItem(info.name());
    }
    m_pInterface->setEditText(text);
}

void CCanBoardDlg::showInterface()
{
    const int chip = Combo(IDC_CHIP)->currentIndex();
    QString name;
    if (m_pPlugin->currentText() == m_storedPlugin) {
        // A controller the entry does not name has no bus yet: the user chooses one.
        if (chip >= 0 && chip < m_storedInterfaces.size())
            name = m_storedInterfaces[chip];
    } else if (m_pInterface->count() > 0)
        name = m_pInterface->itemText(0);
    m_pInterface->setEditText(name);
}

QString CCanBoardDlg::EntryText() const
{
    const QString plugin = m_pPlugin->currentText().trimmed();
    const QString name = m_pInterface->currentText().trimmed();
    // A comma would start another controller's interface.
    if (plugin.isEmpty() || name.isEmpty() || name.contains(u','))
        return QString();
    const int chip = std::max(0, Combo(IDC_CHIP)->currentIndex());
    // The other controller keeps its interface while the plugin stays.
    QStringList interfaces = plugin == m_storedPlugin ? m_storedInterfaces : QStringList();
    while (interfaces.size() <= chip)
        interfaces.append(name);
    interfaces[chip] = name;
    const QString text = plugin + u':' + interfaces.join(u',');
    return CanBoardDirectory::parseEntry(text) ? text : QString();
}

void CCanBoardDlg::DoDataExchange(CDataExchange* pDX)
{
    CCanBusSettings& s = *m_pSettings;
    if (!pDX->m_bSaveAndValidate) {
        select(Combo(IDC_PROTOCOL), s.GetProtocol());
        select(Combo(IDC_CHIP), s.GetChip());
        select(Combo(IDC_BAUD), s.GetBaud());
        ShowBoard();
        return;
    }
    take(Combo(IDC_PROTOCOL), [&s](int v) { s.SetProtocol(v); });
    take(Combo(IDC_CHIP), [&s](int v) { s.SetChip(v); });
    take(Combo(IDC_BAUD), [&s](int v) { s.SetBaud(v); });
}

void CCanBoardDlg::onSelectBoard()
{
    CCanBoardSelectDlg select(BoardKey(), [this](const QString& key) { return IsBoardKey(key); }, this);
    if (select.DoModal() != IDOK)
        return;
    ChooseBoard(select.Key());
    ShowBoard();
}

void CCanBoardDlg::onOptions()
{
    CCanOptionsDlg options(m_factory, m_pConfig, this);
    if (options.DoModal() == IDOK)
        m_pSettings->Load();
}

void CCanBoardDlg::onIdMapping()
{
    CCanIdMappingDlg mapping(m_factory, m_pConfig, this);
    if (mapping.DoModal() == IDOK)
        m_pSettings->Load();
}

void CCanBoardDlg::accept()
{
    const QString entry = EntryText();
    if (entry.isEmpty()) {
        MessageService::instance().messageBox(
            LoadResString(IDS_BOARD_ENTRY_MISSING),
            CDriverModule::ModuleTitle(), MB_OK | MB_ICONEXCLAMATION);
        m_pInterface->setFocus();
        return;
    }
    if (!UpdateData(true))
        return;
    const bool saved = m_pSettings->Save() && m_pConfig
                       && m_pConfig->RegistryKey().SetString(CanBoardDirectory::kSubkey, BoardKey(), entry);
    if (!saved) {
        ShowSettingsNotSaved(m_pSettings.get());
        return;
    }
    QDialog::accept();
}

} // namespace nb
