#include "CanIdMappingDlg.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "EnterButton.h"
#include "DialogDataExchange.h"
#include "DriverModule.h"
#include "DriverUserInterface.h"
#include "MessageService.h"
#include "ResourceSource.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

CCanIdMappingDlg::CCanIdMappingDlg(CanSettingsFactory factory, CConfig* config, QWidget* parent)
    : CBaseDialog(IDD, parent), m_pSettings(factory(config))
{
    m_pSettings->Load();
    m_mapping = CCanIdMapping(m_pSettings->GetIdMappings());
    // The texts are the dialog template's; the resources replace them when the dialog shows.
    setWindowTitle(QStringLiteral("Zuordnung von Device-Nr und CAN-ID"));

    m_pList = new QListWidget(this);
    DialogControls::SetControlId(m_pList, IDC_LIST);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setMinimumHeight(160);

    auto* fields = new QGridLayout;
    auto addEdit = [&](int row, unsigned id, unsigned labelId, const QString& text) {
        auto* label = new QLabel(text, this);
        DialogControls::SetControlId(label, labelId);
        auto* edit = new QLineEdit(this);
        DialogControls::SetControlId(edit, id);
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
    };
    addEdit(0, IDC_DEVICE, IDC_DEVICE_LABEL, QStringLiteral("&Gerät:"));
    addEdit(1, IDC_CAN_ID, IDC_CAN_ID_LABEL, QStringLiteral("&CAN-ID:"));

    auto addButton = [this](unsigned id, const QString& text) {
        auto* button = new QPushButton(text, this);
        DialogControls::SetControlId(button, id);
        button->setAutoDefault(false);
        return button;
    };
    QPushButton* add = addButton(IDC_NEW, QStringLiteral("&Neu"));
    QPushButton* set = addButton(IDC_SET, QStringLiteral("&Setzen"));
    QPushButton* remove = addButton(IDC_DELETE, QStringLiteral("&Löschen"));
    QPushButton* ok = addButton(IDC_OK, QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = addButton(IDC_CANCEL, QStringLiteral("Abbrechen"));
    connect(add, &QPushButton::clicked, this, &CCanIdMappingDlg::onNew);
    connect(set, &QPushButton::clicked, this, &CCanIdMappingDlg::onSet);
    connect(remove, &QPushButton::clicked, this, &CCanIdMappingDlg::onDelete);
    connect(ok, &QPushButton::clicked, this, &CCanIdMappingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCanIdMappingDlg::reject);
    // The highlighted line is the selected one. The list's current row alone is none: the list
    // makes its first row current, unhighlighted, when it gets the focus, and "Setzen" must not
    // replace that line then.
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CCanIdMappingDlg::onSelect);
    // "Setzen" adds a line or changes the selected one.
    m_pEntry = EnterButton::Install({GetDlgItem(IDC_DEVICE), GetDlgItem(IDC_CAN_ID)}, set);

    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(add);
    editButtons->addWidget(set);
    editButtons->addWidget(remove);
    auto* left = new QVBoxLayout;
    left->addWidget(m_pList);
    left->addLayout(fields);
    left->addLayout(editButtons);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);

    fillList(-1);
}

CCanIdMappingDlg::~CCanIdMappingDlg() = default;

void CCanIdMappingDlg::fillList(int current)
{
    const QSignalBlocker quiet(m_pList);
    m_pList->clear();
    for (const CCanIdMapping::Line& line : m_mapping.Lines()) {
        auto* item = new QListWidgetItem(CCanIdMapping::Text(line), m_pList);
        item->setData(Qt::UserRole, CCanIdMapping::ItemData(line));
    }
    m_pList->setCurrentRow(current);
}

int CCanIdMappingDlg::selectedRow() const
{
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->row(selected.constFirst());
}

void CCanIdMappingDlg::onSelect()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_mapping.Count())
        return;
    const CCanIdMapping::Line& line = m_mapping.Lines()[static_cast<size_t>(row)];
    qobject_cast<QLineEdit*>(GetDlgItem(IDC_DEVICE))->setText(QString::number(line.device));
    qobject_cast<QLineEdit*>(GetDlgItem(IDC_CAN_ID))->setText(QString::number(line.canId));
}

std::optional<CCanIdMapping::Line> CCanIdMappingDlg::takeEdits()
{
    CCanIdMapping::Line line;
    const bool ok = CDataExchange::Run(this, true, [&line](CDataExchange* pDX) {
        DDX_Text(pDX, IDC_DEVICE, line.device);
        DDV_MinMaxInt(pDX, line.device, CCanIdMapping::kMinDevice, CCanIdMapping::kMaxDevice);
        DDX_Text(pDX, IDC_CAN_ID, line.canId);
        DDV_MinMaxInt(pDX, line.canId, CCanIdMapping::kMinCanId, CCanIdMapping::kMaxCanId);
    });
    if (!ok)
        return std::nullopt;
    return line;
}

void CCanIdMappingDlg::onNew()
{
    const std::optional<CCanIdMapping::Line> line = takeEdits();
    if (!line)
        return;
    m_mapping.Add(*line);
    fillList(-1);
    m_pEntry->Clear();
}

void CCanIdMappingDlg::onSet()
{
    const std::optional<CCanIdMapping::Line> line = takeEdits();
    if (!line)
        return;
    const int row = selectedRow();
    if (!m_mapping.Set(row, *line)) {
        MessageService::instance().messageBox(LoadResString(IDS_DEVICE_EXISTS), CDriverModule::ModuleTitle(),
                                              MB_OK | MB_ICONEXCLAMATION, IDS_DEVICE_EXISTS);
        return;
    }
    // Closed with Enter, the line is done: what is typed next is another one. A click leaves the
    // edits as they are, and the line chosen only when the user had chosen it: an added one is
    // not, so the next "Setzen" adds again instead of replacing it.
    if (m_pEntry->ByEnter()) {
        fillList(-1);
        m_pEntry->Clear();
    } else {
        fillList(row);
    }
}

void CCanIdMappingDlg::onDelete()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_mapping.Remove(row);
    fillList(-1);
    m_pEntry->Clear();
}

void CCanIdMappingDlg::accept()
{
    m_pSettings->SetIdMappings(m_mapping.ToMap());
    if (!m_pSettings->Save()) {
        ShowSettingsNotSaved(m_pSettings.get());
        return;
    }
    QDialog::accept();
}

} // namespace nb
