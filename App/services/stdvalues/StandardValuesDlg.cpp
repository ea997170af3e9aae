#include "stdvalues/StandardValuesDlg.h"

#include "DialogControls.h"
#include "FileFilter.h"
#include "ResourceSource.h"
#include "lists/BaseValuesListCtrl.h"
#include "lists/ColumnWidths.h"
#include "parametrization/ValueRowsList.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

constexpr unsigned IDS_STD_FILTER = 141;
constexpr unsigned IDS_STD_EXTENSION = 210;

QPushButton* button(QWidget* parent, const char* text, unsigned id)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    DialogControls::SetControlId(b, id);
    b->setAutoDefault(false);
    return b;
}

QString askFile(QWidget* parent, const QString& folder, bool save)
{
    QFileDialog dialog(parent, QString(), folder, QtFileFilter(LoadResString(IDS_STD_FILTER)));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(LoadResString(IDS_STD_EXTENSION));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void setItems(QComboBox* combo, const QStringList& names, int selection)
{
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    if (shown != names) {
        combo->clear();
        combo->addItems(names);
    }
    combo->setCurrentIndex(selection);
}

} // namespace

CStandardValuesDlg::CStandardValuesDlg(DeviceServiceEnvironment environment, QWidget* parent)
    : CBaseDialog(CStdValuesController::IDD, parent), m_controller([&] {
          if (!environment.askOpenFile)
              environment.askOpenFile = [this](const QString& folder) { return askFile(this, folder, false); };
          if (!environment.askSaveFile)
              environment.askSaveFile = [this](const QString& folder) { return askFile(this, folder, true); };
          return std::move(environment);
      }())
{
    using C = CStdValuesController;
    setWindowTitle(QStringLiteral("Standardwerte"));
    auto* layout = new QVBoxLayout(this);

    auto* file = new QGroupBox(QStringLiteral("Standardwerte"), this);
    auto* fileGrid = new QGridLayout(file);
    fileGrid->addWidget(new QLabel(QStringLiteral("Datei:"), file), 0, 0);
    m_fileName = new QLabel(file);
    DialogControls::SetControlId(m_fileName, C::IDC_FILE_NAME);
    m_fileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fileName->setMinimumWidth(320);
    fileGrid->addWidget(m_fileName, 0, 1);
    fileGrid->addWidget(new QLabel(QStringLiteral("Gerät:"), file), 1, 0);
    m_sources = new QComboBox(file);
    DialogControls::SetControlId(m_sources, C::IDC_SOURCE);
    m_sources->setMinimumContentsLength(30);
    m_sources->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fileGrid->addWidget(m_sources, 1, 1);
    fileGrid->setColumnStretch(1, 1);
    layout->addWidget(file);

    auto* body = new QHBoxLayout;
    m_list = new CBaseValuesListCtrl(this);
    DialogControls::SetControlId(m_list, C::IDC_VALUES);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumSize(460, 280);
    body->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(button(this, "&Laden", C::IDC_LOAD));
    buttons->addWidget(button(this, "&Speichern", C::IDC_SAVE));
    buttons->addSpacing(10);
    buttons->addWidget(button(this, "&Eingabe", C::IDC_EDIT));
    buttons->addWidget(button(this, "St&op", C::IDC_STOP));
    buttons->addWidget(button(this, "&Drucken", C::IDC_PRINT));
    buttons->addStretch(1);
    buttons->addWidget(button(this, "Schließen", C::IDC_CLOSE));
    buttons->addWidget(button(this, "&Hilfe", C::IDC_HELP));
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    auto* transfer = new QGroupBox(QStringLiteral("Übernahme"), this);
    auto* transferGrid = new QGridLayout(transfer);
    auto* targetLabel = new QLabel(QStringLiteral("&Übernahme der Standardwerte in folgendes Gerät:"), transfer);
    transferGrid->addWidget(targetLabel, 0, 0, 1, 3);
    m_targets = new QComboBox(transfer);
    DialogControls::SetControlId(m_targets, C::IDC_TARGET);
    m_targets->setMinimumContentsLength(30);
    m_targets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    targetLabel->setBuddy(m_targets);
    transferGrid->addWidget(m_targets, 1, 0, 1, 3);
    transferGrid->addWidget(button(transfer, "&markierte Zeilen", C::IDC_TRANSFER_MARKED), 2, 0);
    transferGrid->addWidget(button(transfer, "&Alle Zeilen", C::IDC_TRANSFER_ALL), 2, 1);
    transferGrid->addWidget(button(transfer, "Alle Ge&räte", C::IDC_ALL_DEVICES), 2, 2);
    layout->addWidget(transfer);

    connect(GetButton(C::IDC_LOAD), &QPushButton::clicked, this, [this] { m_controller.Load(); });
    connect(GetButton(C::IDC_SAVE), &QPushButton::clicked, this, [this] { m_controller.Save(); });
    connect(GetButton(C::IDC_EDIT), &QPushButton::clicked, this, [this] { m_controller.Edit(); });
    connect(GetButton(C::IDC_STOP), &QPushButton::clicked, this, [this] { m_controller.Stop(); });
    connect(GetButton(C::IDC_PRINT), &QPushButton::clicked, this, [this] { m_controller.Print(); });
    connect(GetButton(C::IDC_TRANSFER_MARKED), &QPushButton::clicked, this, [this] { m_controller.TransferMarked(); });
    connect(GetButton(C::IDC_TRANSFER_ALL), &QPushButton::clicked, this, [this] { m_controller.TransferAll(); });
    connect(GetButton(C::IDC_ALL_DEVICES), &QPushButton::clicked, this, [this] { m_controller.AllDevices(); });
    connect(GetButton(C::IDC_CLOSE), &QPushButton::clicked, this, &CStandardValuesDlg::reject);
    connect(m_sources, qOverload<int>(&QComboBox::activated), this, [this](int i) { m_controller.SelectSource(i); });
    connect(m_targets, qOverload<int>(&QComboBox::activated), this, [this](int i) { m_controller.SelectTarget(i); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { TakeValueRowsSelection(*m_list, m_controller.Rows()); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_controller.Rows().ClearSelection();
        m_controller.Rows().SetSelected(m_list->indexOfTopLevelItem(item), true);
        m_controller.Edit();
    });
    m_controller.onChanged = [this](int row) { sync(row); };
}

CStandardValuesDlg::~CStandardValuesDlg()
{
    m_controller.onChanged = nullptr;
    if (IsInitialized())
        SaveListColumnWidths(m_list, QLatin1String(kColumnWidthsKey));
}

QPushButton* CStandardValuesDlg::GetButton(unsigned id) const
{
    return qobject_cast<QPushButton*>(DialogControls::Find(this, id));
}

bool CStandardValuesDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    SetupValueListColumns(m_list, QLatin1String(kColumnWidthsKey));
    m_controller.Initialize();
    return true;
}

void CStandardValuesDlg::reject()
{
    if (!m_controller.CanClose())
        return;
    CBaseDialog::reject();
}

void CStandardValuesDlg::closeEvent(QCloseEvent* event)
{
    if (!m_controller.CanClose()) {
        event->ignore();
        return;
    }
    CBaseDialog::closeEvent(event);
}

void CStandardValuesDlg::sync(int row)
{
    using C = CStdValuesController;
    if (row < 0) {
        setItems(m_sources, m_controller.GetSourceNames(), m_controller.GetSourceSelection());
        setItems(m_targets, m_controller.GetTargetNames(), m_controller.GetTargetSelection());
        m_fileName->setText(QDir::toNativeSeparators(m_controller.GetFileName()));
    }
    ShowValueRows(*m_list, m_controller.Rows(), row, m_controller.GetScrolledRow());
    if (row >= 0)
        return;
    for (unsigned id : {C::IDC_LOAD, C::IDC_SAVE, C::IDC_SOURCE, C::IDC_TARGET, C::IDC_VALUES, C::IDC_EDIT,
                        C::IDC_TRANSFER_MARKED, C::IDC_TRANSFER_ALL, C::IDC_ALL_DEVICES, C::IDC_STOP, C::IDC_PRINT,
                        C::IDC_CLOSE}) {
        if (QWidget* control = DialogControls::Find(this, id))
            control->setEnabled(m_controller.IsEnabled(id));
    }
    if (QWidget* focus = DialogControls::Find(this, m_controller.GetFocusControl()))
        focus->setFocus();
}

} // namespace nb
