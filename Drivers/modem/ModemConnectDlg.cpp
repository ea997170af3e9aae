/*
 * Runs the connect dialog. OnDial opens the port with the settings' port number and line, checks
 * that the modem is ready, and hands the dialer's worker a copy of the plan with the typed number
 * appended to the dial command. The worker's step and finish reports are queued onto the dialog's
 * thread. There, onStep shows progress, and onFinished either marks the dialog closing and accepts
 * it after kCloseDelayMs or shows why the dial ended. The dialer's running flag and m_closing
 * decide which buttons updateButtons enables. OnCancel, also reached through reject, stops a
 * running worker before it closes the port.
 */
#include "ModemConnectDlg.h"

#include "Cp1252.h"
#include "DialogControls.h"
#include "DriverModule.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ModemPort.h"
#include "ModemSettings.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nb {

CModemConnectDlg::CModemConnectDlg(CModemPort& port, const CModemSettings& settings, QWidget* parent)
    : CBaseDialog(IDD, parent),
      m_port(port),
      m_portNumber(settings.GetPort()),
      m_line(settings.GetLineSettings()),
      m_editPhoneNumber(settings.GetEditPhoneNumber() != 0),
      m_dialer(port)
{
    // The settings' texts are encoded into the plan once, here, so a dialog already built does not
    // see later changes to the settings.
    m_plan.init = Cp1252::encode(settings.GetInit());
    m_plan.dial = Cp1252::encode(settings.GetConnect());
    m_plan.connected = Cp1252::encode(settings.GetConnected());
    m_plan.timeoutInit = settings.GetTimeoutInit();
    m_plan.timeoutDial = settings.GetTimeoutDial();
    m_plan.timeoutWrite = settings.GetTimeoutWrite();

    // The texts are the dialog template's; the resources replace them when the dialog shows.
    setWindowTitle(QStringLiteral("Modemverbindung zu Gateway herstellen"));
    auto* label = new QLabel(QStringLiteral("&Rufnummer:"), this);
    DialogControls::SetControlId(label, IDC_PHONE_NUMBER_LABEL);
    m_pNumber = new QLineEdit(settings.GetPhoneNumber(), this);
    DialogControls::SetControlId(m_pNumber, IDC_PHONE_NUMBER);
    label->setBuddy(m_pNumber);
    m_pStatus = new QLabel(this);
    DialogControls::SetControlId(m_pStatus, IDC_STATUS);
    m_pStatus->setFrameShape(QFrame::StyledPanel);
    m_pStatus->setMinimumWidth(360);
    m_pStatus->setWordWrap(true);
    m_pDial = new QPushButton(QStringLiteral("&Wählen"), this);
    DialogControls::SetControlId(m_pDial, IDC_DIAL);
    m_pDial->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    DialogControls::SetControlId(m_pCancel, IDC_CANCEL);
    m_pCancel->setAutoDefault(false);
    connect(m_pDial, &QPushButton::clicked, this, &CModemConnectDlg::OnDial);
    connect(m_pCancel, &QPushButton::clicked, this, &CModemConnectDlg::OnCancel);

    auto* fields = new QGridLayout;
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_pNumber, 0, 1);
    fields->addWidget(m_pStatus, 1, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pDial);
    buttons->addWidget(m_pCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    // Sets the first enabled state: nothing runs yet, so Dial is enabled, and the number is
    // enabled only when the settings allow it to be edited.
    updateButtons();
}

CModemConnectDlg::~CModemConnectDlg()
{
    // The worker must be gone before the port may be closed or the dialog's slots go away.
    m_dialer.Cancel();
}

QString CModemConnectDlg::GetStatusText() const
{
    return m_pStatus->text();
}

bool CModemConnectDlg::OnInitDialog()
{
    (m_editPhoneNumber ? static_cast<QWidget*>(m_pNumber) : m_pDial)->setFocus();
    return true;
}

void CModemConnectDlg::setStatus(const QString& text)
{
    m_pStatus->setText(text);
}

void CModemConnectDlg::updateButtons()
{
    // Dial and the number are locked while a worker runs and after a call stands; Cancel is locked
    // only once a call stands, because the dialog is then about to close with OK.
    const bool dialling = m_dialer.IsRunning();
    m_pDial->setEnabled(!dialling && !m_closing);
    m_pNumber->setEnabled(m_editPhoneNumber && !dialling && !m_closing);
    m_pCancel->setEnabled(!m_closing);
}

void CModemConnectDlg::OnDial()
{
    // A second click while a worker runs, or after a call stands, is ignored.
    if (m_dialer.IsRunning() || m_closing)
        return;
    if (!m_port.Open(m_portNumber, m_line)) {
        // Nothing to dial on; say why instead of doing nothing.
        const QString reason = m_port.GetLastErrorText();
        CLogSystem& log = GetLogSystem();
        if (log.IsEnabled(1))
            log.LogText(CLogSystem::KindPlain, 1,
                        QStringLiteral("CModemConnectDlg::OnDial - port COM%1 not opened: %2").arg(m_portNumber).arg(reason));
        setStatus(QStringLiteral("COM%1: %2").arg(m_portNumber).arg(reason));
        return;
    }
    // The port opened but the modem is not ready, so the port is closed again before the message
    // shows.
    if (!m_port.IsReady()) {
        m_port.Close();
        MessageService::instance().messageBox(LoadResString(IDS_NO_MODEM), CDriverModule::ModuleTitle(),
                                              MB_OK | MB_ICONEXCLAMATION, IDS_NO_MODEM);
        return;
    }
    // The plan is copied so that the number is appended for this dial only, and m_plan keeps the
    // bare dial command for the next attempt: a dial text "X" with "123" typed sends "X123".
    CModemDialer::Plan plan = m_plan;
    plan.dial += Cp1252::encode(m_pNumber->text());
    // The reports come on the worker's thread: they go over to this one, and are dropped when
    // the dialog is gone.
    const bool started = m_dialer.Start(
        plan,
        [this](unsigned id) {
            QMetaObject::invokeMethod(this, [this, id] { onStep(id); }, Qt::QueuedConnection);
        },
        [this](int result) {
            QMetaObject::invokeMethod(this, [this, result] { onFinished(result); }, Qt::QueuedConnection);
        });
    // The port is closed again so that a refused start does not leave it open without a dial.
    if (!started) {
        m_port.Close();
        return;
    }
    updateButtons();
}

void CModemConnectDlg::onStep(unsigned stringId)
{
    // A step report that arrives after the dial ended is stale.
    if (m_dialer.IsRunning())
        setStatus(LoadResString(stringId));
}

void CModemConnectDlg::onFinished(int result)
{
    // The finish report is the worker's last act, so this join returns promptly and leaves no
    // joinable thread behind.
    m_dialer.Join();
    // Success is shown only while the port is still open; any other outcome falls through to the
    // cancel or failure text.
    if (result == 0 && m_port.IsOpen()) {
        setStatus(LoadResString(IDS_CONNECTED));
        m_closing = true;
        updateButtons();
        // The dialog closes with OK after kCloseDelayMs (1000 ms), so the connected text stays
        // readable; m_closing blocks Dial and Cancel in the meantime.
        QTimer::singleShot(kCloseDelayMs, this, [this] { done(Accepted); });
        return;
    }
    if (result == CModemDialer::kCancelled) {
        setStatus(LoadResString(IDS_CANCELLED));
    } else {
        // The numeric result goes into the failure text, for example -15 when initialisation
        // failed.
        setStatus(FormatTextArgs(LoadResString(IDS_FAILED), {QString::number(result)}));
    }
    updateButtons();
}

void CModemConnectDlg::OnCancel()
{
    if (m_closing)
        return;
    if (m_dialer.IsRunning()) {
        // The worker stops first; only then is the port closed under nobody.
        m_dialer.Cancel();
        m_port.Close();
        setStatus(LoadResString(IDS_CANCELLED));
        updateButtons();
        return;
    }
    // With no worker running, Cancel closes the dialog as rejected.
    CBaseDialog::reject();
}

void CModemConnectDlg::reject()
{
    // Escape and closing the window go through OnCancel, so they too stop a running dial first and
    // are ignored once a call stands.
    OnCancel();
}

} // namespace nb
