/*
 * Builds the event-memory dialog's widgets and ties them to the controller. The combos forward
 * selections, the buttons call the commands, and the controller's onChanged drives refresh, which
 * rebuilds both combos, the grid and the buttons' enabled state from the controller. m_refreshing
 * stops the combos' own index signals during a refresh from reaching the controller. Closing goes
 * through CanClose, so a running read keeps the dialog open.
 */
#include "eventmemory/EventMemoryDialog.h"

#include "eventmemory/EventMemoryGrid.h"

#include "DialogControls.h"
#include "ServiceWaitCursor.h"
#include "TabOrder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

// A missing wait-cursor hook gets the service wait cursor, so the controller has one to call.
CEventMemoryController::Environment withDefaults(CEventMemoryController::Environment env)
{
    if (!env.waitCursor)
        env.waitCursor = ShowServiceWaitCursor;
    return env;
}

QPushButton* button(QWidget* parent, const QString& text, unsigned id)
{
    auto* b = new QPushButton(text, parent);
    DialogControls::SetControlId(b, id);
    // With auto-default off, a focused button does not become the one Enter presses.
    b->setAutoDefault(false);
    return b;
}

} // namespace

CEventMemoryDialog::CEventMemoryDialog(CEventMemoryController::Environment environment, QWidget* parent)
    : CBaseDialog(IDD, parent)
    , m_controller(withDefaults(std::move(environment)))
{
    setWindowTitle(QStringLiteral("Ereignisspeicher"));
    auto* layout = new QVBoxLayout(this);
    auto* selection = new QHBoxLayout;
    m_devices = new QComboBox(this);
    DialogControls::SetControlId(m_devices, IDC_DEVICES);
    m_devices->setMinimumContentsLength(24);
    m_dates = new QComboBox(this);
    DialogControls::SetControlId(m_dates, IDC_DATES);
    m_dates->setMinimumContentsLength(18);
    selection->addWidget(m_devices, 2);
    selection->addWidget(m_dates, 1);
    layout->addLayout(selection);

    m_grid = new CEventMemoryGrid(this);
    DialogControls::SetControlId(m_grid, IDC_GRID);
    m_grid->setMinimumSize(620, 300);
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    m_read = button(this, QStringLiteral("Le&sen"), IDC_READ);
    m_reset = button(this, QStringLiteral("&Zurücksetzen"), IDC_RESET);
    // Reset is never enabled; refresh keeps it off.
    m_reset->setEnabled(false);
    m_delete = button(this, QStringLiteral("&Löschen"), IDC_DELETE);
    m_print = button(this, QStringLiteral("&Drucken"), IDC_PRINT);
    m_close = button(this, QStringLiteral("Schließen"), 1);
    auto* help = button(this, QStringLiteral("&Hilfe"), IDC_HELP_BUTTON);
    for (QPushButton* b : {m_read, m_reset, m_delete, m_print})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    // The grid first, then the lists and the buttons, whatever their place on screen.
    TabOrder::SetChain({m_grid, m_devices, m_dates, m_read, m_reset, m_delete, m_print, m_close, help});

    // Clearing or setting the index during refresh also emits this signal; the flag stops those
    // emissions from selecting again and refilling the grid.
    connect(m_devices, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing)
            m_controller.SelectDevice(index);
    });
    connect(m_dates, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing)
            m_controller.SelectDate(index);
    });
    connect(m_read, &QPushButton::clicked, this, [this] { m_controller.Read(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_controller.Delete(); });
    connect(m_print, &QPushButton::clicked, this, [this] { m_controller.Print(); });
    // Close goes through reject, so it is refused while a read runs.
    connect(m_close, &QPushButton::clicked, this, &CEventMemoryDialog::reject);
    // Set last, once every widget exists, because refresh touches all of them.
    m_controller.onChanged = [this] { refresh(); };
}

CEventMemoryDialog::~CEventMemoryDialog()
{
    // Unhooked first, so a notification during teardown does not call refresh on a dialog being
    // destroyed.
    m_controller.onChanged = nullptr;
    // The task ends before the grid and the store go.
    m_controller.GetTask().Stop(true);
    m_grid->OnDestroy();
}

bool CEventMemoryDialog::OnInitDialog()
{
    // The grid gets its headers and widths before the controller's first fill reaches it through
    // refresh.
    CBaseDialog::OnInitDialog();
    m_grid->Initialize();
    m_controller.Initialize(m_preselected);
    m_grid->setFocus();
    return true;
}

QPushButton* CEventMemoryDialog::GetButton(unsigned id) const
{
    // qobject_cast gives null for a control that is not a push button.
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

void CEventMemoryDialog::reject()
{
    if (!m_controller.CanClose())
        return;
    // Stores the grid's kept widths while its columns still exist.
    m_grid->OnDestroy();
    CBaseDialog::reject();
}

void CEventMemoryDialog::closeEvent(QCloseEvent* event)
{
    // The close box is refused while a read runs, in the same way as reject.
    if (!m_controller.CanClose()) {
        event->ignore();
        return;
    }
    CBaseDialog::closeEvent(event);
}

void CEventMemoryDialog::refresh()
{
    m_refreshing = true;
    m_devices->clear();
    for (const auto& item : m_controller.GetDevices())
        m_devices->addItem(item.text);
    // An index of -1 leaves the combo with no current item.
    m_devices->setCurrentIndex(m_controller.GetDeviceSelection());
    m_dates->clear();
    for (const auto& item : m_controller.GetDates())
        m_dates->addItem(item.text);
    m_dates->setCurrentIndex(m_controller.GetDateSelection());
    m_grid->SetContent(m_controller.GetGrid());
    // Print and close need only an idle controller; read and delete also need a writable store.
    const bool enabled = m_controller.AreCommandsEnabled();
    for (QPushButton* b : {m_print, m_close})
        b->setEnabled(enabled);
    const bool writes = m_controller.AreWritesEnabled();
    for (QPushButton* b : {m_read, m_delete})
        b->setEnabled(writes);
    m_devices->setEnabled(enabled);
    m_dates->setEnabled(enabled);
    m_reset->setEnabled(false);
    m_refreshing = false;
}

} // namespace nb
