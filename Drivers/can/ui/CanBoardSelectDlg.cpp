#include "CanBoardSelectDlg.h"

#include "CanBoardDirectory.h"
#include "DialogControls.h"
#include "DriverModule.h"
#include "MessageService.h"
#include "ResourceSource.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace nb {

CCanBoardSelectDlg::CCanBoardSelectDlg(const QString& current, KeyCheck check, QWidget* parent)
    : CBaseDialog(IDD, parent), m_check(std::move(check))
{
    // The template's texts; the resources replace them when the dialog shows.
    setWindowTitle(QStringLiteral("Karte auswählen"));
    auto* listLabel = new QLabel(QStringLiteral("&Eingetragene Karten:"), this);
    DialogControls::SetControlId(listLabel, IDC_LIST_LABEL);
    m_pList = new QListWidget(this);
    DialogControls::SetControlId(m_pList, IDC_LIST);
    listLabel->setBuddy(m_pList);
    auto* keyLabel = new QLabel(QStringLiteral("&Karte:"), this);
    DialogControls::SetControlId(keyLabel, IDC_KEY_LABEL);
    m_pKey = new QLineEdit(current, this);
    DialogControls::SetControlId(m_pKey, IDC_KEY);
    keyLabel->setBuddy(m_pKey);

    for (const QString& key : CanBoardDirectory::registeredBoards()) {
        const std::optional<CanBoardDirectory::Entry> entry = CanBoardDirectory::lookup(key);
        const QString bus = entry ? entry->plugin + u':' + entry->interfaces.join(u',') : QString();
        auto* item = new QListWidgetItem(key + u'\t' + bus, m_pList);
        item->setData(Qt::UserRole, key);
        if (key.compare(current, Qt::CaseInsensitive) == 0)
            m_pList->setCurrentItem(item);
    }
    m_pList->setMinimumWidth(420);
    connect(m_pList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            m_pKey->setText(item->data(Qt::UserRole).toString());
    });
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    auto* key = new QHBoxLayout;
    key->addWidget(keyLabel);
    key->addWidget(m_pKey, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(m_pList, 1);
    layout->addLayout(key);
    layout->addLayout(DialogControls::OkCancelRow(this, IDC_OK, IDC_CANCEL));
}

CCanBoardSelectDlg::~CCanBoardSelectDlg() = default;

QString CCanBoardSelectDlg::Key() const
{
    return m_pKey->text().trimmed();
}

void CCanBoardSelectDlg::accept()
{
    if (!m_check || !m_check(Key())) {
        MessageService::instance().messageBox(LoadResString(IDS_BAD_BOARD_KEY), CDriverModule::ModuleTitle(),
                                              MB_OK | MB_ICONEXCLAMATION);
        m_pKey->setFocus();
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
