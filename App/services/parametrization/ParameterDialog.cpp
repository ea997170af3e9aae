/*
 * Builds the parametrization window: a device combo above the values list, with a column of
 * buttons to the right. Every button and the combo are wired to the controller. Attach hands the
 * controller and the ids it governs to the base dialog. SyncControls copies the device names and
 * the selection from the controller into the combo.
 */
#include "parametrization/ParameterDialog.h"

#include "DialogControls.h"
#include "lists/BaseValuesListCtrl.h"
#include "TabOrder.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

// The environment is adjusted in an immediately invoked lambda because m_controller is built from
// it before the constructor body runs. Without an askSaveFile hook, the dialog's own
// standard-values file question is installed; it captures this and is called only later.
CParameterDialog::CParameterDialog(DeviceServiceEnvironment environment, QWidget* parent)
    : CValueListDialog(CParameterController::IDD, kColumnWidthsKey, parent), m_controller([&] {
          if (!environment.askSaveFile)
              environment.askSaveFile = [this](const QString& folder) { return AskStandardValuesFile(folder, true); };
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
    // The list widget comes from the base dialog; only its size and its place in the layout are
    // set here.
    GetList()->setMinimumSize(460, 320);
    body->addWidget(GetList(), 1);

    auto* buttons = new QVBoxLayout;
    auto* read = new QLabel(QStringLiteral("Lesen:"), this);
    buttons->addWidget(read);
    buttons->addWidget(MakeButton(this, "&Alles Lesen", C::IDC_READ_ALL));
    buttons->addWidget(MakeButton(this, "&markierte Zeilen", C::IDC_READ_MARKED));
    buttons->addSpacing(10);
    buttons->addWidget(MakeButton(this, "&Eingabe", C::IDC_EDIT));
    buttons->addWidget(MakeButton(this, "St&op", C::IDC_STOP));
    buttons->addSpacing(10);
    buttons->addWidget(MakeButton(this, "&Speichern", C::IDC_SAVE));
    buttons->addWidget(MakeButton(this, "&Drucken", C::IDC_PRINT));
    buttons->addWidget(MakeButton(this, "S&chreiben", C::IDC_WRITE));
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(this, "Schließen", C::IDC_CLOSE));
    buttons->addWidget(MakeButton(this, "&Hilfe", C::IDC_HELP));
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    // The success flags the controller methods return are dropped here.
    connect(GetButton(C::IDC_READ_ALL), &QPushButton::clicked, this, [this] { m_controller.ReadAll(); });
    connect(GetButton(C::IDC_READ_MARKED), &QPushButton::clicked, this, [this] { m_controller.ReadMarked(); });
    connect(GetButton(C::IDC_EDIT), &QPushButton::clicked, this, [this] { m_controller.Edit(); });
    connect(GetButton(C::IDC_WRITE), &QPushButton::clicked, this, [this] { m_controller.Write(); });
    connect(GetButton(C::IDC_STOP), &QPushButton::clicked, this, [this] { m_controller.Stop(); });
    connect(GetButton(C::IDC_SAVE), &QPushButton::clicked, this, [this] { m_controller.Save(); });
    connect(GetButton(C::IDC_PRINT), &QPushButton::clicked, this, [this] { m_controller.Print(); });
    connect(GetButton(C::IDC_CLOSE), &QPushButton::clicked, this, &CParameterDialog::reject);
    // QComboBox::activated fires only on a user choice, so setting the combo in SyncControls does
    // not call SelectDevice again.
    connect(m_devices, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_controller.SelectDevice(index); });
    // The tab order follows the visual layout: combo, list, then the buttons from top to bottom.
    TabOrder::SetChain({m_devices, GetList(), GetButton(C::IDC_READ_ALL), GetButton(C::IDC_READ_MARKED), GetButton(C::IDC_EDIT),
                 GetButton(C::IDC_STOP), GetButton(C::IDC_SAVE), GetButton(C::IDC_PRINT), GetButton(C::IDC_WRITE),
                 GetButton(C::IDC_CLOSE), GetButton(C::IDC_HELP)});
    // Help is the only button not passed here.
    Attach(m_controller, {C::IDC_DEVICE, C::IDC_VALUES, C::IDC_READ_ALL, C::IDC_READ_MARKED, C::IDC_EDIT, C::IDC_WRITE,
                          C::IDC_STOP, C::IDC_SAVE, C::IDC_PRINT, C::IDC_CLOSE});
}

void CParameterDialog::SyncControls()
{
    // Refills the combo from the controller's device names and selection; the selection is -1 when
    // there is no device.
    ShowChoices(m_devices, m_controller.GetDeviceNames(), m_controller.GetDeviceSelection());
}

} // namespace nb
