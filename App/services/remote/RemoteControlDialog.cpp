/*
 * Builds the remote-control dialog and ties its widgets to a CRemoteControlController. The
 * constructor creates the layout, ids and tab order and connects the buttons and device combo.
 * OnInitDialog joins the control-word notify list and fills the combo, then refreshes through
 * OnDeviceChanged. showValues shows or hides each setpoint row and the check boxes depending on
 * what the selected device offers. OnSet hands the boxes and texts to the controller, and notify
 * messages reach OnControlWord through m_target; the destructor leaves the notify list again.
 */
#include "remote/RemoteControlDialog.h"

#include "DialogControls.h"
#include "WindowNotifyList.h"
#include "TabOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

template <class W>
W* withId(W* widget, unsigned id)
{
    // Tags the widget with its control id and returns it, so creation and assignment stay one
    // expression.
    DialogControls::SetControlId(widget, id);
    return widget;
}

} // namespace

CRemoteControlDialog::CRemoteControlDialog(CBasePlant* plant, CWindowNotifyList* controlWordList, QWidget* parent)
    : CBaseDialog(IDD, parent), m_controller(plant), m_controlWordList(controlWordList)
{
    setWindowTitle(QStringLiteral("Fernsteuerung"));
    auto* layout = new QVBoxLayout(this);

    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(new QLabel(QStringLiteral("Gerät:"), this));
    m_device = withId(new QComboBox(this), IDC_DEVICE);
    // Device names are long ("Blockheizkraftwerk Nord - Motorsteuerung"): shown whole.
    m_device->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    deviceRow->addWidget(m_device, 1);
    layout->addLayout(deviceRow);

    auto* setpoints = new QGroupBox(QStringLiteral("Sollwerte"), this);
    auto* grid = new QGridLayout(setpoints);
    // The & marks the mnemonic; setBuddy below makes that key move the focus to the edit.
    m_powerLabel = withId(new QLabel(QStringLiteral("&Wirkleistungssollwert: "), setpoints), IDC_POWER_LABEL);
    m_power = withId(new QLineEdit(setpoints), IDC_POWER);
    m_powerUnit = withId(new QLabel(setpoints), IDC_POWER_UNIT);
    m_powerRange = withId(new QLabel(setpoints), IDC_POWER_RANGE);
    m_cosPhiLabel = withId(new QLabel(QStringLiteral("Generator &cosphi:"), setpoints), IDC_COSPHI_LABEL);
    m_cosPhi = withId(new QLineEdit(setpoints), IDC_COSPHI);
    m_cosPhiUnit = withId(new QLabel(setpoints), IDC_COSPHI_UNIT);
    m_cosPhiRange = withId(new QLabel(setpoints), IDC_COSPHI_RANGE);
    m_powerLabel->setBuddy(m_power);
    m_cosPhiLabel->setBuddy(m_cosPhi);
    // Caps the width of the edits so the setpoint rows do not stretch.
    for (QLineEdit* edit : {m_power, m_cosPhi})
        edit->setMaximumWidth(110);
    grid->addWidget(m_powerLabel, 0, 0);
    grid->addWidget(m_power, 0, 1);
    grid->addWidget(m_powerUnit, 0, 2);
    grid->addWidget(m_powerRange, 0, 3);
    grid->addWidget(m_cosPhiLabel, 1, 0);
    grid->addWidget(m_cosPhi, 1, 1);
    grid->addWidget(m_cosPhiUnit, 1, 2);
    grid->addWidget(m_cosPhiRange, 1, 3);
    // Column 3 holds the range texts and takes the spare width.
    grid->setColumnStretch(3, 1);
    layout->addWidget(setpoints);

    auto* control = new QGroupBox(QStringLiteral("Steuerwort"), this);
    auto* checks = new QHBoxLayout(control);
    m_start = withId(new QCheckBox(QStringLiteral("Ferns&tart"), control), IDC_START);
    m_stop = withId(new QCheckBox(QStringLiteral("Fernst&op"), control), IDC_STOP);
    m_acknowledge = withId(new QCheckBox(QStringLiteral("&Quittierung"), control), IDC_ACKNOWLEDGE);
    checks->addWidget(m_start);
    checks->addWidget(m_stop);
    checks->addWidget(m_acknowledge);
    checks->addStretch(1);
    layout->addWidget(control);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_set = withId(new QPushButton(QStringLiteral("&Setzen"), this), IDC_SET);
    m_close = withId(new QPushButton(QStringLiteral("Schließen"), this), IDC_CLOSE);
    auto* help = withId(new QPushButton(QStringLiteral("&Hilfe"), this), IDC_HELP_BUTTON);
    // Enter takes what was typed; closing stays a choice of its own.
    m_set->setDefault(true);
    buttons->addWidget(m_set);
    buttons->addWidget(m_close);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // Tab order begins at the setpoint edits, with the device combo near the end.
    TabOrder::SetChain({m_power, m_cosPhi, m_start, m_stop, m_acknowledge, m_set, m_close, m_device, help});

    connect(m_set, &QPushButton::clicked, this, &CRemoteControlDialog::OnSet);
    // Closing takes no input.
    connect(m_close, &QPushButton::clicked, this, &CRemoteControlDialog::reject);
    // qOverload picks the int signal overload of currentIndexChanged.
    connect(m_device, qOverload<int>(&QComboBox::currentIndexChanged), this, &CRemoteControlDialog::OnDeviceChanged);
    // Only the control-word command reacts; every other posted message is ignored.
    m_target.setHandler([this](const PostedMessage& m) {
        if (m.message == WM_COMMAND && m.wParam == intptr_t(ID_CONTROL_WORD))
            OnControlWord();
    });
}

CRemoteControlDialog::~CRemoteControlDialog()
{
    // Leaves the notify list before m_target is destroyed, so the list keeps no pointer to it.
    if (m_controlWordList)
        m_controlWordList->Remove(&m_target);
}

bool CRemoteControlDialog::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // Joined at initialization and left in the destructor.
    if (m_controlWordList)
        m_controlWordList->Add(&m_target);
    {
        // Blocked so clearing and refilling the combo does not run OnDeviceChanged for each
        // intermediate index. The explicit call below refreshes once instead. With no devices the
        // index is -1.
        const QSignalBlocker block(m_device);
        m_device->clear();
        m_device->addItems(m_controller.GetDeviceNames());
        m_device->setCurrentIndex(m_controller.GetSelectedDevice());
    }
    OnDeviceChanged(m_device->currentIndex());
    return true;
}

void CRemoteControlDialog::OnDeviceChanged(int index)
{
    m_controller.SelectDevice(index);
    showValues();
}

void CRemoteControlDialog::showValues()
{
    const auto show = [](const CRemoteControlController::Setpoint& s, QLabel* label, QLineEdit* edit, QLabel* unit,
                         QLabel* range) {
        // All four widgets of a setpoint the device lacks are hidden together.
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(unit),
                           static_cast<QWidget*>(range)})
            w->setVisible(s.present);
        // A missing setpoint has empty texts, so no stale text from the previous device stays in
        // the hidden edit.
        edit->setText(s.text);
        unit->setText(s.unit);
        range->setText(s.range);
    };
    show(m_controller.GetPower(), m_powerLabel, m_power, m_powerUnit, m_powerRange);
    show(m_controller.GetCosPhi(), m_cosPhiLabel, m_cosPhi, m_cosPhiUnit, m_cosPhiRange);
    const bool control = m_controller.HasControlWord();
    for (QCheckBox* box : {m_start, m_stop, m_acknowledge})
        box->setVisible(control);
    m_start->setChecked(m_controller.GetStart());
    m_stop->setChecked(m_controller.GetStop());
    m_acknowledge->setChecked(m_controller.GetAcknowledge());
    // The setpoint group box, the edits' parent, is hidden when the device has neither setpoint.
    m_power->parentWidget()->setVisible(m_controller.GetPower().present || m_controller.GetCosPhi().present);
    m_start->parentWidget()->setVisible(control);
    // Set stays disabled for a device without any of the three values.
    m_set->setEnabled(m_controller.CanSet());
    // Units and ranges differ from device to device.
    adjustSize();
}

void CRemoteControlDialog::OnSet()
{
    // The boxes are taken first so Set writes the bits the user sees checked.
    m_controller.SetStates(m_start->isChecked(), m_stop->isChecked(), m_acknowledge->isChecked());
    switch (m_controller.Set(m_power->text(), m_cosPhi->text())) {
    case CRemoteControlController::SetResult::PowerRefused:
        // The refused field gets the focus with its text selected, ready to be retyped; the other
        // field and the boxes keep their input.
        m_power->setFocus();
        m_power->selectAll();
        break;
    case CRemoteControlController::SetResult::CosPhiRefused:
        m_cosPhi->setFocus();
        m_cosPhi->selectAll();
        break;
    default:
        break;
    }
}

void CRemoteControlDialog::OnControlWord()
{
    // The boxes stay as they are unless the controller actually cleared its states.
    if (!m_controller.OnControlWordWritten())
        return;
    m_start->setChecked(false);
    m_stop->setChecked(false);
    m_acknowledge->setChecked(false);
}

} // namespace nb
