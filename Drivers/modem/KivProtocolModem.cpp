#include "KivProtocolModem.h"

#include "Cp1252.h"
#include "DriverModule.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ModemConnectDlg.h"
#include "ModemPort.h"
#include "ModemSettings.h"
#include "ModemSettingsDlg.h"
#include "ProtocolSettings.h"
#include "ResourceSource.h"

#include <QApplication>
#include <QThread>

#include <chrono>
#include <cstring>
#include <thread>

namespace nb {

namespace {

constexpr unsigned kDescriptionString = 19013;
// The caller's description buffer holds this many characters with the terminator.
constexpr qsizetype kDescriptionBuffer = 260;

void pause(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void logText(int level, const QString& text)
{
    CLogSystem& log = GetLogSystem();
    if (log.IsEnabled(level))
        log.LogText(CLogSystem::KindPlain, level, text);
}

// Dialogs only on the GUI thread of a widget application.
bool canShowDialogs()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

CKivProtocolModem::CKivProtocolModem(int bUseEcho)
    : CKivProtocolASCII(bUseEcho),
      m_pPort(std::make_unique<CModemPort>()),
      m_pDefaults(std::make_unique<CModemSettings>(nullptr))
{
}

CKivProtocolModem::~CKivProtocolModem()
{
    SingleLock lock(m_lock);
    m_pPort->Close();
    if (m_pSettings && ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
}

const CModemSettings& CKivProtocolModem::settings()
{
    return m_pSettings ? *m_pSettings : *m_pDefaults;
}

QString CKivProtocolModem::GetDescription()
{
    return LoadResString(kDescriptionString).left(kDescriptionBuffer - 1);
}

void CKivProtocolModem::AfterNew()
{
    SingleLock lock(m_lock);
    if (m_pSettings && ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_pSettings = std::make_unique<CModemSettings>(GetDriverConfig());
    ProtocolSettings::SetCurrent(m_pSettings.get());
    m_pSettings->Load();
}

void CKivProtocolModem::BeforeDelete()
{
    SingleLock lock(m_lock);
    if (ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_pSettings.reset();
}

int CKivProtocolModem::Connect()
{
    SetAnswerTime();
    // A new connection has seen no status block yet.
    m_nStatusFlag = 0;
    if (!canShowDialogs()) {
        // A dialog on this thread would have no event loop; the GUI thread must connect.
        logText(1, QStringLiteral("CKivProtocolModem::Connect - no dialog off the GUI thread"));
        m_lastConnectResult = kNoConnection;
        return kNoConnection;
    }
    m_lastConnectResult = -1;
    m_connecting = true;
    int result = kNoConnection;
    {
        CModemConnectDlg dialog(*m_pPort, settings(), QApplication::activeWindow());
        if (dialog.DoModal() == IDOK)
            result = dialog.GetResult();
    }
    if (result != 0) {
        SingleLock lock(m_lock);
        m_pPort->Close();
    }
    m_lossReported = false;
    m_connecting = false;
    m_lastConnectResult = result;
    return result;
}

int CKivProtocolModem::Disconnect()
{
    SingleLock lock(m_lock);
    if (!m_pPort->IsOpen())
        return 0;
    const QByteArray text = Cp1252::encode(settings().GetDisconnect());
    // Sent as it stands: "~" and "^M" mean nothing here.
    m_pPort->Write({reinterpret_cast<const uint8_t*>(text.constData()), static_cast<size_t>(text.size())},
                   kDisconnectWriteTimeoutMs);
    const int closed = m_pPort->Close();
    m_lossReported = false;
    return closed ? 0 : kCloseFailed;
}

int CKivProtocolModem::IsConnected()
{
    if (m_connecting.load())
        return 0;
    const bool open = m_pPort->IsOpen();
    if (!open || m_pPort->HasCarrier()) {
        m_lossReported = false;
    } else if (!m_lossReported.exchange(true)) {
        // Only the caller that changed the flag reports, whatever thread asks.
        logText(1, QStringLiteral("CKivProtocolModem::IsConnected - carrier lost"));
        if (MessageTargetRef owner = GetOwnerWindow())
            MessageTarget::post(owner, WM_CONNECTION_LOST, 1, 0);
    }
    if (!open)
        return 0;
    return IsAnswerExpired() ? 2 : 1;
}

int CKivProtocolModem::IsAnswerExpired()
{
    return IsAnswerOrStatusExpired();
}

int CKivProtocolModem::EditProperties()
{
    if (!canShowDialogs())
        return -1;
    CModemSettingsDlg dialog(GetDriverConfig(), QApplication::activeWindow());
    if (dialog.DoModal() == IDOK) {
        // The requests use what was just saved, the port and the modem texts from the next
        // Connect on.
        SingleLock lock(m_lock);
        if (m_pSettings)
            m_pSettings->Load();
    }
    return 0;
}

int CKivProtocolModem::WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message)
{
    // Refused before anything is sent; a failed write is not repeated.
    if (!IsAddressable(request))
        return kNotAddressable;
    int ret = CSerialPort::kWriteFailed; // nothing was built
    if (!message.empty()) {
        m_pPort->Purge();
        ret = m_pPort->Write(message, settings().GetTimeoutWrite());
    }
    if (ret != 0)
        logText(1, QStringLiteral("CKivProtocolModem::WriteMessage - err %1").arg(ret));
    return ret;
}

int CKivProtocolModem::ReadAnswer(const ProtocolRequest& /*request*/, std::span<uint8_t> answer)
{
    const CModemSettings& s = settings();
    const int ret =
        ReadAnswerLine(*m_pPort, answer, {s.GetTimeoutRead(), s.GetReadReply(), s.GetTimeoutReadNoAnswer()});
    if (ret != 0) {
        logText(1, QStringLiteral("CKivProtocolModem::ReadAnswer - err %1").arg(ret));
    } else {
        CLogSystem& log = GetLogSystem();
        if (log.IsEnabled(3)) {
            const auto* data = reinterpret_cast<const char*>(answer.data());
            const size_t n = ::strnlen(data, answer.size());
            log.LogText(CLogSystem::KindPlain, 3,
                        QStringLiteral("CKivProtocolModem::ReadAnswer - ok '%1'")
                            .arg(Cp1252::decode(QByteArrayView(data, static_cast<qsizetype>(n)))));
        }
    }
    return ret;
}

int CKivProtocolModem::GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                          uint16_t* pValue, uint16_t* pAnsweredId)
{
    const int ret = CKivProtocolASCII::GetValueFromAnswer(request, answer, pValue, pAnsweredId);
    if (ret != 0)
        pause(settings().GetTimeoutReadError());
    return ret;
}

int CKivProtocolModem::OnValueReceived(const ProtocolRequest& request, int nID, int nWord)
{
    const int ret = CheckStatusWord(request, nID, nWord, settings().GetVisValuesStartID());
    if (ret == kRepeatBlock)
        logText(1, QStringLiteral("CKivProtocolASCII::OnValueReceived - wrong device (%1/%2)")
                       .arg(request.nDeviceNr - 1)
                       .arg(nWord & 7));
    return ret;
}

} // namespace nb
