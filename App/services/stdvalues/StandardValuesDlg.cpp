/*
 * Builds the standard-values dialog's widgets and wires them to its controller. The file name and
 * source device sit at the top, the value list and its buttons in the middle, and the transfer
 * target with its three transfer buttons at the bottom. Each button click and combo choice calls
 * one controller method, except Close, which calls reject. Attach is called last, once every
 * widget carrying one of those control ids exists. SyncControls copies the controller's name
 * lists, selections and file name back into the combos and the label.
 */
#include "stdvalues/StandardValuesDlg.h"

#include "DialogControls.h"
#include "TabOrder.h"
#include "lists/BaseValuesListCtrl.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

CStandardValuesDlg::CStandardValuesDlg(DeviceServiceEnvironment environment, QWidget* parent)
    : CValueListDialog(CStdValuesController::IDD, kColumnWidthsKey, parent), m_controller([&] {
          // Only an empty callback is replaced, so a chooser the caller passed in is kept; the
          // flag is false for the open chooser and true for the save one.
          if (!environment.askOpenFile)
              environment.askOpenFile = [this](const QString& folder) { return AskStandardValuesFile(folder, false); };
          if (!environment.askSaveFile)
              environment.askSaveFile = [this](const QString& folder) { return AskStandardValuesFile(folder, true); };
          // The parameter is consumed here by the controller's initialization and is not used
          // again in the constructor.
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
    // The id given here is the controller's control id, the same kind of id that GetButton and
    // Attach use for the other controls.
    DialogControls::SetControlId(m_fileName, C::IDC_FILE_NAME);
    // The path can be selected and copied with the mouse but not edited.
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
    // Stretch factor 1 gives the list all extra width, so the button column keeps its natural
    // width.
    GetList()->setMinimumSize(460, 280);
    body->addWidget(GetList(), 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(MakeButton(this, "&Laden", C::IDC_LOAD));
    buttons->addWidget(MakeButton(this, "&Speichern", C::IDC_SAVE));
    buttons->addSpacing(10);
    buttons->addWidget(MakeButton(this, "&Eingabe", C::IDC_EDIT));
    buttons->addWidget(MakeButton(this, "St&op", C::IDC_STOP));
    buttons->addWidget(MakeButton(this, "&Drucken", C::IDC_PRINT));
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(this, "Schließen", C::IDC_CLOSE));
    buttons->addWidget(MakeButton(this, "&Hilfe", C::IDC_HELP));
    body->addLayout(buttons);
    // Stretch 1 gives the body all extra height, so the two group boxes keep their own height.
    layout->addLayout(body, 1);

    auto* transfer = new QGroupBox(QStringLiteral("Übernahme"), this);
    auto* transferGrid = new QGridLayout(transfer);
    auto* targetLabel = new QLabel(QStringLiteral("&Übernahme der Standardwerte in folgendes Gerät:"), transfer);
    transferGrid->addWidget(targetLabel, 0, 0, 1, 3);
    m_targets = new QComboBox(transfer);
    DialogControls::SetControlId(m_targets, C::IDC_TARGET);
    m_targets->setMinimumContentsLength(30);
    m_targets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The buddy makes the label's mnemonic move focus to the target combo.
    targetLabel->setBuddy(m_targets);
    transferGrid->addWidget(m_targets, 1, 0, 1, 3);
    transferGrid->addWidget(MakeButton(transfer, "&markierte Zeilen", C::IDC_TRANSFER_MARKED), 2, 0);
    transferGrid->addWidget(MakeButton(transfer, "&Alle Zeilen", C::IDC_TRANSFER_ALL), 2, 1);
    transferGrid->addWidget(MakeButton(transfer, "Alle Ge&räte", C::IDC_ALL_DEVICES), 2, 2);
    layout->addWidget(transfer);

    // The controller's bool results are dropped; the controller's own state decides what happens
    // next.
    connect(GetButton(C::IDC_LOAD), &QPushButton::clicked, this, [this] { m_controller.Load(); });
    connect(GetButton(C::IDC_SAVE), &QPushButton::clicked, this, [this] { m_controller.Save(); });
    connect(GetButton(C::IDC_EDIT), &QPushButton::clicked, this, [this] { m_controller.Edit(); });
    connect(GetButton(C::IDC_STOP), &QPushButton::clicked, this, [this] { m_controller.Stop(); });
    connect(GetButton(C::IDC_PRINT), &QPushButton::clicked, this, [this] { m_controller.Print(); });
    connect(GetButton(C::IDC_TRANSFER_MARKED), &QPushButton::clicked, this, [this] { m_controller.TransferMarked(); });
    connect(GetButton(C::IDC_TRANSFER_ALL), &QPushButton::clicked, this, [this] { m_controller.TransferAll(); });
    connect(GetButton(C::IDC_ALL_DEVICES), &QPushButton::clicked, this, [this] { m_controller.AllDevices(); });
    // Close goes straight to reject. While a transfer runs, the controller reports IDC_CLOSE as
    // disabled.
    connect(GetButton(C::IDC_CLOSE), &QPushButton::clicked, this, &CStandardValuesDlg::reject);
    // activated fires only on the user's choice, not when SyncControls sets the index, so filling
    // the combos does not call back into the controller.
    connect(m_sources, qOverload<int>(&QComboBox::activated), this, [this](int i) { m_controller.SelectSource(i); });
    connect(m_targets, qOverload<int>(&QComboBox::activated), this, [this](int i) { m_controller.SelectTarget(i); });
    // The tab chain differs from the visual order: the two combos follow Load and Save, and the
    // list comes before Edit.
    TabOrder::SetChain({GetButton(C::IDC_LOAD), GetButton(C::IDC_SAVE), m_sources, m_targets, GetList(), GetButton(C::IDC_EDIT),
                 GetButton(C::IDC_TRANSFER_MARKED), GetButton(C::IDC_TRANSFER_ALL), GetButton(C::IDC_ALL_DEVICES),
                 GetButton(C::IDC_STOP), GetButton(C::IDC_PRINT), GetButton(C::IDC_CLOSE), GetButton(C::IDC_HELP)});
    // Help is the one button left out of the ids handed to Attach.
    Attach(m_controller, {C::IDC_LOAD, C::IDC_SAVE, C::IDC_SOURCE, C::IDC_TARGET, C::IDC_VALUES, C::IDC_EDIT,
                          C::IDC_TRANSFER_MARKED, C::IDC_TRANSFER_ALL, C::IDC_ALL_DEVICES, C::IDC_STOP, C::IDC_PRINT,
                          C::IDC_CLOSE});
}

void CStandardValuesDlg::SyncControls()
{
    // A selection of -1 from the controller means no device is chosen.
    ShowChoices(m_sources, m_controller.GetSourceNames(), m_controller.GetSourceSelection());
    ShowChoices(m_targets, m_controller.GetTargetNames(), m_controller.GetTargetSelection());
    // The path is shown with the platform's own separators; the controller keeps its own form.
    m_fileName->setText(QDir::toNativeSeparators(m_controller.GetFileName()));
}

} // namespace nb
