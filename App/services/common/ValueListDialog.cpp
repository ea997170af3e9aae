/*
 * Keeps the values list and the controls in step with the controller. Attach routes the list's
 * marks and double clicks into the controller's rows and turns onChanged into sync, which redraws
 * the rows, sets the enables and moves the focus. OnInitDialog sets up the columns before the
 * controller's Initialize, so the first fill lands in a prepared list. Escape and the window's
 * close button are both refused while the task runs.
 */
#include "common/ValueListDialog.h"

#include "DialogControls.h"
#include "FileFilter.h"
#include "ResourceSource.h"
#include "lists/BaseValuesListCtrl.h"
#include "lists/ColumnWidths.h"
#include "common/ValueListController.h"
#include "parametrization/ValueRowsList.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

namespace nb {

namespace {

constexpr unsigned IDS_STD_FILTER = 141;    // "Standardwerte (*.std)|*.std||"
constexpr unsigned IDS_STD_EXTENSION = 210; // "std"

} // namespace

CValueListDialog::CValueListDialog(unsigned templateId, const char* columnWidthsKey, QWidget* parent)
    : CBaseDialog(templateId, parent), m_columnWidthsKey(columnWidthsKey), m_list(new CBaseValuesListCtrl(this))
{
    // The id lets DialogControls::Find reach the list, as the controller's IDC_VALUES names it.
    DialogControls::SetControlId(m_list, CValueListController::IDC_VALUES);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

CValueListDialog::~CValueListDialog()
{
    if (IsInitialized())
        SaveListColumnWidths(m_list, QLatin1String(m_columnWidthsKey));
}

QPushButton* CValueListDialog::GetButton(unsigned id) const
{
    return qobject_cast<QPushButton*>(DialogControls::Find(this, id));
}

QPushButton* CValueListDialog::MakeButton(QWidget* parent, const char* text, unsigned id)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    DialogControls::SetControlId(b, id);
    b->setAutoDefault(false);
    return b;
}

QString CValueListDialog::AskStandardValuesFile(const QString& folder, bool save)
{
    QFileDialog dialog(this, QString(), folder, QtFileFilter(LoadResString(IDS_STD_FILTER)));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(LoadResString(IDS_STD_EXTENSION));
    // A cancel and an accept with no file both give an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void CValueListDialog::ShowChoices(QComboBox* combo, const QStringList& items, int selection)
{
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    // When the texts already match, the combo is not cleared and refilled on every sync;
    // setCurrentIndex still applies the selection, and -1 leaves none.
    if (shown != items) {
        combo->clear();
        combo->addItems(items);
    }
    combo->setCurrentIndex(selection);
}

void CValueListDialog::Attach(CValueListController& controller, std::vector<unsigned> enabledControls)
{
    m_controller = &controller;
    m_enabledControls = std::move(enabledControls);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Selection changes that sync makes while showing the rows are not taken back into them,
        // which would otherwise feed the rows back into themselves.
        if (!m_syncing)
            TakeValueRowsSelection(*m_list, m_controller->Rows());
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The row clicked is the row edited.
        m_controller->Rows().ClearSelection();
        m_controller->Rows().SetSelected(m_list->indexOfTopLevelItem(item), true);
        m_controller->Edit();
    });
    // onChanged holds this dialog's pointer, so from now on every controller change reaches sync.
    controller.onChanged = [this](int row) { sync(row); };
}

bool CValueListDialog::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    SetupValueListColumns(m_list, QLatin1String(m_columnWidthsKey));
    if (m_controller)
        m_controller->Initialize();
    return true;
}

void CValueListDialog::reject()
{
    if (m_controller && !m_controller->CanClose())
        return;
    CBaseDialog::reject();
}

void CValueListDialog::closeEvent(QCloseEvent* event)
{
    // The window's close button is refused the same way reject refuses Escape.
    if (m_controller && !m_controller->CanClose()) {
        event->ignore();
        return;
    }
    CBaseDialog::closeEvent(event);
}

void CValueListDialog::sync(int row)
{
    m_syncing = true;
    // Row -1 first brings the subclass's own controls up to date, before the enables and focus
    // below.
    if (row < 0)
        SyncControls();
    ShowValueRows(*m_list, m_controller->Rows(), row, m_controller->GetScrolledRow());
    if (row < 0) {
        for (unsigned id : m_enabledControls) {
            if (QWidget* control = DialogControls::Find(this, id))
                control->setEnabled(m_controller->IsEnabled(id));
        }
        // Focus control 0, or an id with no widget, finds nothing, and the focus stays where it
        // is.
        if (QWidget* focus = DialogControls::Find(this, m_controller->GetFocusControl()))
            focus->setFocus();
    }
    m_syncing = false;
}

} // namespace nb
