#include "parametrization/ParameterDialog.h"

#include "DialogControls.h"
#include "FileFilter.h"
#include "lists/BaseValuesListCtrl.h"
#include "lists/ColumnWidths.h"
#include "parametrization/ValueRowsList.h"
#include "ResourceSource.h"
#include "values/BaseValue.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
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

} // namespace

CParameterDialog::CParameterDialog(DeviceServiceEnvironment environment, QWidget* parent)
    : CBaseDialog(CParameterController::IDD, parent), m_controller([&] {
          if (!environment.askSaveFile) {
              environment.askSaveFile = [this](const QString& folder) {
                  QFileDialog dialog(this, QString(), folder, QtFileFilter(LoadResString(IDS_STD_FILTER)));
                  dialog.setAcceptMode(QFileDialog::AcceptSave);
                  dialog.setFileMode(QFileDialog::AnyFile);
                  dialog.setDefaultSuffix(LoadResString(IDS_STD_EXTENSION));
                  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                             ? dialog.selectedFiles().constFirst()
                             : QString();
              };
          }
          return std::move(environment);
      }())
{
    using C = CParameterController;
    setWindowTitle(QStringLiteral("Parametrieren"));
    auto* layout = new QVBoxLayout(this);

    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(new QLabel(QStringLiteral("Gerät:"), this));
    m_devices = new QComboBox(this);
    DialogControls::SetControlId(m_devices, C::IDC_DEVICE);
    m_devices->setMinimumContentsLength(30);
    m_devices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    deviceRow->addWidget(m_devices, 1);
    layout->addLayout(deviceRow);

    auto* body = new QHBoxLayout;
    m_list = new CBaseValuesListCtrl(this);
    DialogControls::SetControlId(m_list, C::IDC_VALUES);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumSize(460, 320);
    body->addWidget(m_list, 1);

    auto* buttons = new QVBoxLayout;
    auto* read = new QLabel(QStringLiteral("Lesen:"), this);
    buttons->addWidget(read);
    buttons->addWidget(button(this, "&Alles Lesen", C::IDC_READ_ALL));
    buttons->addWidget(button(this, "&markierte Zeilen", C::IDC_READ_MARKED));
    buttons->addSpacing(10);
    buttons->addWidget(button(this, "&Eingabe", C::IDC_EDIT));
    buttons->addWidget(button(this, "S&chreiben", C::IDC_WRITE));
    buttons->addWidget(button(this, "St&op", C::IDC_STOP));
    buttons->addSpacing(10);
    buttons->addWidget(button(this, "&Speichern", C::IDC_SAVE));
    buttons->addWidget(button(this, "&Drucken", C::IDC_PRINT));
    buttons->addStretch(1);
    buttons->addWidget(button(this, "Schließen", C::IDC_CLOSE));
    buttons->addWidget(button(this, "&Hilfe", C::IDC_HELP));
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(GetButton(C::IDC_READ_ALL), &QPushButton::clicked, this, [this] { m_controller.ReadAll(); });
    connect(GetButton(C::IDC_READ_MARKED), &QPushButton::clicked, this, [this] { m_controller.ReadMarked(); });
    connect(GetButton(C::IDC_EDIT), &QPushButton::clicked, this, [this] { m_controller.Edit(); });
    connect(GetButton(C::IDC_WRITE), &QPushButton::clicked, this, [this] { m_controller.Write(); });
    connect(GetButton(C::IDC_STOP), &QPushButton::clicked, this, [this] { m_controller.Stop(); });
    connect(GetButton(C::IDC_SAVE), &QPushButton::clicked, this, [this] { m_controller.Save(); });
    connect(GetButton(C::IDC_PRINT), &QPushButton::clicked, this, [this] { m_controller.Print(); });
    connect(GetButton(C::IDC_CLOSE), &QPushButton::clicked, this, &CParameterDialog::reject);
    connect(m_devices, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_controller.SelectDevice(index); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CParameterDialog::takeSelection);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The row clicked is the row edited.
        const int row = m_list->indexOfTopLevelItem(item);
        m_controller.Rows().ClearSelection();
        m_controller.Rows().SetSelected(row, true);
        m_controller.Edit();
    });
    m_controller.onChanged = [this](int row) { sync(row); };
}

CParameterDialog::~CParameterDialog()
{
    m_controller.onChanged = nullptr;
    if (IsInitialized())
        SaveListColumnWidths(m_list, QLatin1String(kColumnWidthsKey));
}

QPushButton* CParameterDialog::GetButton(unsigned id) const
{
    return qobject_cast<QPushButton*>(DialogControls::Find(this, id));
}

bool CParameterDialog::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    SetupValueListColumns(m_list, QLatin1String(kColumnWidthsKey));
    m_controller.Initialize();
    return true;
}

void CParameterDialog::reject()
{
    if (!m_controller.CanClose())
        return;
    CBaseDialog::reject();
}

void CParameterDialog::closeEvent(QCloseEvent* event)
{
    if (!m_controller.CanClose()) {
        event->ignore();
        return;
    }
    CBaseDialog::closeEvent(event);
}

void CParameterDialog::takeSelection()
{
    if (!m_syncing)
        TakeValueRowsSelection(*m_list, m_controller.Rows());
}

void CParameterDialog::sync(int row)
{
    m_syncing = true;
    if (row < 0) {
        // The device combo as the controller has it.
        QStringList shown;
        for (int i = 0; i < m_devices->count(); ++i)
            shown << m_devices->itemText(i);
        if (shown != m_controller.GetDeviceNames()) {
            m_devices->clear();
            m_devices->addItems(m_controller.GetDeviceNames());
        }
        m_devices->setCurrentIndex(m_controller.GetDeviceSelection());
    }
    ShowValueRows(*m_list, m_controller.Rows(), row, m_controller.GetScrolledRow());
    if (row < 0) {
        for (unsigned id : {CParameterController::IDC_DEVICE, CParameterController::IDC_VALUES,
                            CParameterController::IDC_READ_ALL, CParameterController::IDC_READ_MARKED,
                            CParameterController::IDC_EDIT, CParameterController::IDC_WRITE,
                            CParameterController::IDC_STOP, CParameterController::IDC_SAVE,
                            CParameterController::IDC_PRINT, CParameterController::IDC_CLOSE}) {
            if (QWidget* control = DialogControls::Find(this, id))
                control->setEnabled(m_controller.IsEnabled(id));
        }
        if (QWidget* focus = DialogControls::Find(this, m_controller.GetFocusControl()))
            focus->setFocus();
    }
    m_syncing = false;
}

} // namespace nb
